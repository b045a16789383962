// SPDX-License-Identifier: GPL-3.0-or-later
// "Записать!" at the scale of a player's card: 200 files of 5 MB copied into a folder on the
// same disk, up to "Готово" (and so the flush of the file system), beside `cp` of the same
// files followed by `sync`.
#include "app/filelistmodel.h"
#include "app/main.h"
#include "bench/bench.h"
#include "bench/benchdialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

constexpr int Files = 200;
constexpr int FileSize = 5'000'000;
constexpr int Rounds = 6;
constexpr qint64 BigFileSize = 1'000'000'000;
constexpr int BigRounds = 4;

double Seconds(const QElapsedTimer &timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void Sync() {
    QProcess::execute(QStringLiteral("sync"), {});
}

// Writes out what is pending and gives the disk a moment, so that each measured run starts
// from a quiet disk: a virtual disk writes faster at first than once it has been busy.
void Settle() {
    Sync();
    QThread::sleep(2);
}

double Median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString Rounded(const QList<double> &values) {
    QStringList texts;
    for (double value : values)
        texts << QString::number(value, 'f', 2);
    return texts.join(QStringLiteral(", "));
}

// One click on "Записать!" into an empty folder; false when it did not end in "Готово".
bool CopyWithTheWindow(const QStringList &sources, const QString &targetDir, double &seconds,
                       double &longestGap, qint64 fileSize = FileSize) {
    TForm1 form;
    auto dialogs = std::make_unique<TBenchDialogs>();
    TBenchDialogs *shown = dialogs.get();
    form.SetDialogs(std::move(dialogs));
    form.State().TargetDir = targetDir;
    auto store = std::make_shared<TFileStore>();
    for (const QString &source : sources) {
        const qsizetype slash = source.lastIndexOf(u'/');
        store->AddFile(store->AddFolder(source.left(slash)), QStringView(source).mid(slash + 1),
                       fileSize);
    }
    form.CopyGridModel().SetList(TFileList::AllOf(std::move(store)));
    form.findChild<QCheckBox *>(QStringLiteral("CheckName"))->setChecked(true);
    form.findChild<QCheckBox *>(QStringLiteral("CheckWinAmp"))->setChecked(false);
    auto *button = form.findChild<QAbstractButton *>(QStringLiteral("ButCopy"));
    button->setEnabled(true);
    Settle();
    TGapMeter gaps;
    QElapsedTimer timer;
    gaps.Start();
    timer.start();
    ClickAndWait(form, button);
    seconds = Seconds(timer);
    longestGap = std::max(longestGap, gaps.Stop());
    // The closing message is "Готово" and below it the run in numbers.
    if (shown->Messages.size() == 1 &&
        shown->Messages.front().section(u'\n', 0, 0) == QStringLiteral("Готово"))
        return true;
    QTextStream(stdout) << "  unexpected message: " << shown->Messages.join(u'|') << Qt::endl;
    return false;
}

double CopyWithCp(const QStringList &sources, const QString &targetDir) {
    Settle();
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("cp"), QStringList(sources) << targetDir);
    Sync();
    return Seconds(timer);
}

int BenchCopy() {
    // The current folder is the benchmark's own temporary folder.
    const QString work = QDir::current().absoluteFilePath(QStringLiteral("copy"));
    QDir().mkpath(work + QStringLiteral("/src"));
    QStringList sources;
    QByteArray data(FileSize, Qt::Uninitialized);
    for (int i = 1; i <= Files; ++i) {
        QRandomGenerator(static_cast<quint32>(i))
            .fillRange(reinterpret_cast<quint32 *>(data.data()), FileSize / 4);
        sources << work + QStringLiteral("/src/Песня %1.mp3").arg(i);
        QFile file(sources.constLast());
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            QTextStream(stdout) << "  cannot write " << sources.constLast() << Qt::endl;
            return 1;
        }
    }
    Sync();

    // This disk writes fast while it has been quiet and slower right after a copy: whatever
    // runs second in a round is slower. So the window and cp take turns in going first, and
    // only runs in the same place are compared.
    QList<double> oursFirst, cpFirst, oursSecond, cpSecond;
    double longestGap = 0;
    int result = 0;
    for (int round = 1; round <= Rounds; ++round) {
        const QString oursDir = work + QStringLiteral("/ours%1").arg(round);
        const QString cpDir = work + QStringLiteral("/cp%1").arg(round);
        QDir().mkpath(oursDir);
        QDir().mkpath(cpDir);
        const bool oursGoesFirst = round % 2 == 1;
        double seconds = 0;
        if (!oursGoesFirst)
            cpFirst << CopyWithCp(sources, cpDir);
        if (!CopyWithTheWindow(sources, oursDir, seconds, longestGap))
            result = 1;
        (oursGoesFirst ? oursFirst : oursSecond) << seconds;
        if (oursGoesFirst)
            cpSecond << CopyWithCp(sources, cpDir);
        QDir(oursDir).removeRecursively();
        QDir(cpDir).removeRecursively();
        Sync();
    }

    // One large file (a film, a disc image): 1 GB, in rounds of two as above.
    const QString big = work + QStringLiteral("/src/Фильм.mkv");
    {
        QFile file(big);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 written = 0; written < BigFileSize; written += data.size())
            file.write(data.constData(), std::min<qint64>(data.size(), BigFileSize - written));
    }
    for (const QString &source : sources)
        QFile::remove(source);
    Sync();
    QList<double> bigOurs, bigCp;
    double bigGap = 0;
    for (int round = 1; round <= BigRounds; ++round) {
        const QString oursDir = work + QStringLiteral("/bigours%1").arg(round);
        const QString cpDir = work + QStringLiteral("/bigcp%1").arg(round);
        QDir().mkpath(oursDir);
        QDir().mkpath(cpDir);
        double seconds = 0;
        if (round % 2 == 0)
            bigCp << CopyWithCp({big}, cpDir);
        if (!CopyWithTheWindow({big}, oursDir, seconds, bigGap, BigFileSize))
            result = 1;
        bigOurs << seconds;
        if (round % 2 == 1)
            bigCp << CopyWithCp({big}, cpDir);
        QDir(oursDir).removeRecursively();
        QDir(cpDir).removeRecursively();
        Sync();
    }
    QDir(work).removeRecursively();

    const auto figure = [](const QString &name, const QList<double> &times) {
        PrintFigure(
            name,
            QStringLiteral("%1 s (runs: %2)").arg(Median(times), 0, 'f', 2).arg(Rounded(times)));
    };
    figure(QStringLiteral("\"Записать!\" up to \"Готово\", run first"), oursFirst);
    figure(QStringLiteral("cp, then sync, run first"), cpFirst);
    figure(QStringLiteral("\"Записать!\" up to \"Готово\", run second"), oursSecond);
    figure(QStringLiteral("cp, then sync, run second"), cpSecond);
    PrintFigure(QStringLiteral("ratio of the medians, run first / second"),
                QStringLiteral("%1 / %2 (target: at most 0.85)")
                    .arg(Median(oursFirst) / Median(cpFirst), 0, 'f', 2)
                    .arg(Median(oursSecond) / Median(cpSecond), 0, 'f', 2));
    PrintFigure(QStringLiteral("longest event-loop gap, 200 files"),
                QStringLiteral("%1 ms (target: at most 20)").arg(longestGap, 0, 'f', 0));
    figure(QStringLiteral("\"Записать!\" of 1 GB up to \"Готово\""), bigOurs);
    figure(QStringLiteral("cp of 1 GB, then sync"), bigCp);
    PrintFigure(
        QStringLiteral("ratio of the medians, 1 GB"),
        QStringLiteral("%1 (target: at most 1.0)").arg(Median(bigOurs) / Median(bigCp), 0, 'f', 2));
    PrintFigure(QStringLiteral("longest event-loop gap, 1 GB"),
                QStringLiteral("%1 ms (target: at most 20)").arg(bigGap, 0, 'f', 0));
    return result;
}

} // namespace

VEDALIR_BENCH_SECTION("copy", "\"Записать!\" of 200 files of 5 MB and of 1 GB beside cp and sync",
                      BenchCopy);
