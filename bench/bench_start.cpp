// SPDX-License-Identifier: GPL-3.0-or-later
// The start of the window with a settings file that unmarks 20,000 folders, and "Загрузить
// настройки" of that file: the total time and the longest event-loop gap of each.
//
// The source folder holds 50 artists of 500 albums each; 400 albums of every artist are
// unmarked, so the tree loads every artist's albums and shows every artist partly marked.
// Every album holds a few empty files; every fifth one holds "CD 1" and "CD 2" as well, so
// that the tree finds an expand button on some of the albums it loads.
//
// The gap of the start: the window is made and shown inside one zero-timer call of a running
// event loop while the gap meter ticks, so all of that counts as one gap (the meter cannot
// tick inside it). The window reads the unmarked folders and puts them on its tree in later
// passes of the loop, gaps of their own; the figure is the longest of them, and the time runs
// until every unmarked folder shows on the tree.
#include "app/main.h"
#include "app/tree/selectedtreeview.h"
#include "bench/bench.h"
#include "bench/benchdialogs.h"
#include "core/settings/storedsettings.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int Artists = 50;
constexpr int AlbumsPerArtist = 500;
constexpr int UnmarkedPerArtist = 400;
constexpr int FilesPerAlbum = 3;
constexpr int Rounds = 5;

bool MakeEmptyFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Builds the source folder and returns the unmarked folders, or nothing on failure.
QStringList BuildCollection(const QString &source) {
    QStringList unmarked;
    QDir dir;
    for (int artist = 1; artist <= Artists; ++artist) {
        for (int album = 1; album <= AlbumsPerArtist; ++album) {
            const QString path = source + QStringLiteral("/Исполнитель %1/Альбом %2 (%3)")
                                              .arg(artist)
                                              .arg(album)
                                              .arg(1960 + album % 60);
            const bool twoDiscs = album % 5 == 0;
            const QStringList folders = twoDiscs ? QStringList{path + QStringLiteral("/CD 1"),
                                                               path + QStringLiteral("/CD 2")}
                                                 : QStringList{path};
            for (const QString &folder : folders) {
                if (!dir.mkpath(folder))
                    return {};
                for (int file = 1; file <= FilesPerAlbum; ++file) {
                    if (!MakeEmptyFile(
                            folder + QStringLiteral("/%1 Песня.mp3").arg(file, 2, 10, QChar(u'0'))))
                        return {};
                }
            }
            if (album <= UnmarkedPerArtist)
                unmarked << path;
        }
    }
    return unmarked;
}

// How many nodes of the tree are unmarked, and how many in all.
std::pair<int, int> CountNodes(const TSelectableTree &tree) {
    int unmarked = 0;
    int all = 0;
    for (const TSelectableNode *node = tree.GetFirstNode(); node; node = node->GetNext()) {
        ++all;
        if (node->SelectionState() == TSelectionState::Unmarked)
            ++unmarked;
    }
    return {unmarked, all};
}

// Runs the event loop until it has nothing left to do for a while.
void RunUntilIdle() {
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(50);
    QObject::connect(&idle, &QTimer::timeout, &loop, &QEventLoop::quit);
    idle.start();
    loop.exec();
}

struct TRun {
    double Seconds = 0;
    double Gap = 0;
    int Unmarked = 0;
    int Nodes = 0;
};

// How long a run may take before it counts as failed.
constexpr int RunLimitMs = 5000;

// Runs the work from the event loop, as a user's action would, and measures it up to the
// moment every unmarked folder shows on the tree (the window may put them there in later
// passes of the loop): its time, the longest event-loop gap, and the tree it leaves.
TRun MeasureFromTheEventLoop(const std::function<void()> &work,
                             const std::function<TForm1 &()> &window) {
    TRun run;
    TGapMeter gaps;
    QElapsedTimer timer;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, [&] {
        const auto *tree = window().findChild<TSelectableTree *>(QStringLiteral("ST"));
        std::tie(run.Unmarked, run.Nodes) = CountNodes(*tree);
        if (run.Unmarked == Artists * UnmarkedPerArtist || timer.elapsed() > RunLimitMs) {
            run.Seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            loop.quit();
        }
    });
    gaps.Start();
    timer.start();
    QTimer::singleShot(0, [&] {
        work();
        check.start();
    });
    loop.exec();
    run.Gap = gaps.Stop();
    return run;
}

// The window made with the settings file in the current folder, up to shown and idle.
TRun StartTheWindow(std::unique_ptr<TForm1> &form) {
    return MeasureFromTheEventLoop(
        [&form] {
            form = std::make_unique<TForm1>();
            form->show();
        },
        [&form]() -> TForm1 & { return *form; });
}

// "Загрузить настройки" of a settings file in a window already shown.
TRun LoadTheSettings(TForm1 &form, const QString &fileName) {
    form.SetDialogs(std::make_unique<TBenchDialogs>(fileName));
    auto *button = form.findChild<QAbstractButton *>(QStringLiteral("ButLoadOptions"));
    return MeasureFromTheEventLoop([button] { button->click(); },
                                   [&form]() -> TForm1 & { return form; });
}

QString Figures(const QList<TRun> &runs) {
    double best = runs.front().Seconds;
    double worstGap = 0;
    double bestGap = runs.front().Gap;
    QStringList all;
    for (const TRun &run : runs) {
        best = std::min(best, run.Seconds);
        worstGap = std::max(worstGap, run.Gap);
        bestGap = std::min(bestGap, run.Gap);
        all << QStringLiteral("%1 s/%2 ms").arg(run.Seconds, 0, 'f', 3).arg(run.Gap, 0, 'f', 0);
    }
    return QStringLiteral("best %1 s; gap %2-%3 ms (runs: %4)")
        .arg(best, 0, 'f', 3)
        .arg(bestGap, 0, 'f', 0)
        .arg(worstGap, 0, 'f', 0)
        .arg(all.join(QStringLiteral(", ")));
}

int BenchStart() {
    // The current folder is the benchmark's own temporary folder; the window reads and
    // writes "data.ini" there.
    const QString work = QDir::current().absoluteFilePath(QStringLiteral("start"));
    const QString source = work + QStringLiteral("/Музыка");
    const QStringList unmarked = BuildCollection(source);
    if (unmarked.size() != Artists * UnmarkedPerArtist) {
        PrintFigure(QStringLiteral("building the collection"), QStringLiteral("FAILED"));
        return 1;
    }
    TStoredSettings settings = DefaultStoredSettings(QDir::currentPath());
    settings.DirIn = source;
    settings.ExclusionFolders = unmarked;
    const QString startFile = QDir::current().absoluteFilePath(SettingsFileName());
    const QString loadFile = work + QStringLiteral("/другие настройки.ini");
    SaveStoredSettings(startFile, settings);
    SaveStoredSettings(loadFile, settings);

    int result = 0;
    QList<TRun> starts;
    QList<TRun> loads;
    const auto check = [&](const TRun &run) {
        // Every unmarked album, and the partly marked artists and root.
        if (run.Unmarked != Artists * UnmarkedPerArtist) {
            QTextStream(stdout) << "  unexpected: " << run.Unmarked << " unmarked nodes of "
                                << run.Nodes << Qt::endl;
            result = 1;
        }
    };
    for (int round = 0; round < Rounds; ++round) {
        std::unique_ptr<TForm1> form;
        starts << StartTheWindow(form);
        check(starts.constLast());
        loads << LoadTheSettings(*form, loadFile);
        check(loads.constLast());
        form.reset(); // saves "data.ini" again, as closing the window does
        RunUntilIdle();
    }
    PrintFigure(QStringLiteral("tree nodes, unmarked"),
                QStringLiteral("%1, %2").arg(starts.front().Nodes).arg(starts.front().Unmarked));
    PrintFigure(QStringLiteral("start up to shown and idle"), Figures(starts));
    PrintFigure(QStringLiteral("\"Загрузить настройки\""), Figures(loads));
    double worst = 0;
    for (const QList<TRun> *runs : {&starts, &loads})
        for (const TRun &run : *runs)
            worst = std::max(worst, run.Gap);
    PrintFigure(QStringLiteral("longest event-loop gap of all runs"),
                QStringLiteral("%1 ms (target: at most 100)").arg(worst, 0, 'f', 0));
    QDir(work).removeRecursively();
    return result;
}

} // namespace

VEDALIR_BENCH_SECTION("start", "the start and \"Загрузить настройки\" with 20,000 unmarked folders",
                      BenchStart);
