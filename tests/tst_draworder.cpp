// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/draworder.h"
#include "core/lists/filetables.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"
#include "core/lists/stringgrid.h"
#include "core/lists/workingstate.h"
#include "core/settings/runhistory.h"
#include "core/settings/storedsettings.h"
#include "tests/cancelduringprogress.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSet>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace {

// A full list of the given paths, each of 1 MB.
void FillFullList(TStringGrid &grid, TWorkingState &state, const QStringList &paths) {
    grid.SetRowCount(std::max(2, static_cast<int>(paths.size()) + 1));
    WriteFileTableHeader(grid);
    for (int i = 0; i < paths.size(); ++i) {
        grid.SetCell(ColNumber, i + 1, QString::number(i + 1));
        grid.SetCell(ColName, i + 1, paths[i]);
        grid.SetCell(ColSize, i + 1, FormatMB(1.0));
        grid.SetRowBytes(i + 1, 1'000'000);
    }
    state.FileCount = static_cast<qint32>(paths.size());
}

QStringList Paths(const QString &pattern, int count) {
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths << pattern.arg(i, 2, 10, QLatin1Char('0'));
    return paths;
}

// The paths of the rows of an order.
QStringList PathsOf(const TStringGrid &grid, const std::vector<qint32> &order) {
    QStringList paths;
    for (const qint32 row : order)
        paths << grid.Cell(ColName, row);
    return paths;
}

QStringList CopyListPaths(const TStringGrid &copyGrid) {
    QStringList paths;
    for (int row = 1; row < copyGrid.RowCount(); ++row)
        paths << copyGrid.Cell(ColName, row);
    return paths;
}

bool IsPermutation(std::vector<qint32> order, qint32 count) {
    std::vector<qint32> expected(static_cast<size_t>(count));
    std::iota(expected.begin(), expected.end(), 1);
    std::sort(order.begin(), order.end());
    return order == expected;
}

quint32 SeedOf(int draw) {
    return static_cast<quint32>(draw) * 2654435761u + 12345u;
}

} // namespace

class TestDrawOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() { m_dir.reset(); }

    void withoutTheOptionsTheDrawStaysAsItWas_data();
    void withoutTheOptionsTheDrawStaysAsItWas();
    void everyRowOnce_data();
    void everyRowOnce();
    void recentFilesKeepTheirNewestRun();
    void freshFirstThenRecentOldestRunFirst_data();
    void freshFirstThenRecentOldestRunFirst();
    void balanceGivesEveryFolderTheSameChance_data();
    void balanceGivesEveryFolderTheSameChance();
    void balanceIsUniformWithinAFolder();

    void freshListsAcrossRunsAndARestart();
    void onlyCompletedWritesAreRecorded();
    void aHistoryThatCannotBeWritten_data();
    void aHistoryThatCannotBeWritten();
    void optionsStoredAndReset();

private:
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestDrawOrder::withoutTheOptionsTheDrawStaysAsItWas_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("freshOfOtherFiles");
    for (const int files : {0, 1, 7, 1000}) {
        QTest::addRow("%d files", files) << files << false;
        // Fresh picks with a history of files that are not listed change nothing either.
        QTest::addRow("%d files, history of others", files) << files << true;
    }
}

void TestDrawOrder::withoutTheOptionsTheDrawStaysAsItWas() {
    QFETCH(int, files);
    QFETCH(bool, freshOfOtherFiles);
    TStringGrid grid(3, 1);
    TWorkingState state;
    FillFullList(grid, state, Paths(QStringLiteral("/m/%1.mp3"), files));
    const TRecentFiles recent =
        freshOfOtherFiles ? RecentFiles({{QStringLiteral("/other/1.mp3")}}, 5) : TRecentFiles();
    for (int draw = 0; draw < 20; ++draw) {
        SetRandomSeed(SeedOf(draw));
        std::vector<qint32> shuffled;
        ShuffleIndexesFromCurrentSeed(shuffled, files - 1);
        const quint32 seedAfter = RandomSeed();
        SetRandomSeed(SeedOf(draw));
        QVERIFY(BuildDrawOrder(grid, files, false, recent) == shuffled);
        QCOMPARE(RandomSeed(), seedAfter);
    }
}

void TestDrawOrder::everyRowOnce_data() {
    QTest::addColumn<bool>("fresh");
    QTest::addColumn<bool>("balance");
    QTest::newRow("fresh") << true << false;
    QTest::newRow("balance") << false << true;
    QTest::newRow("both") << true << true;
}

void TestDrawOrder::everyRowOnce() {
    QFETCH(bool, fresh);
    QFETCH(bool, balance);
    TStringGrid grid(3, 1);
    TWorkingState state;
    QStringList paths;
    for (int i = 0; i < 500; ++i)
        paths << QStringLiteral("/m/%1/%2.mp3").arg(i % 37).arg(i);
    paths << QStringLiteral("no folder.mp3") << QStringLiteral("/root.mp3");
    FillFullList(grid, state, paths);
    const TRunHistory history{paths.mid(0, 50), paths.mid(40, 60), paths.mid(300, 10)};
    const TRecentFiles recent = fresh ? RecentFiles(history, 5) : TRecentFiles();
    for (int draw = 0; draw < 10; ++draw) {
        SetRandomSeed(SeedOf(draw));
        const std::vector<qint32> order = BuildDrawOrder(grid, state.FileCount, balance, recent);
        QVERIFY(IsPermutation(order, state.FileCount));
    }
    SetRandomSeed(1);
    QVERIFY(BuildDrawOrder(grid, 0, balance, recent).empty());
}

void TestDrawOrder::recentFilesKeepTheirNewestRun() {
    const QString a = QStringLiteral("/m/a"), b = QStringLiteral("/m/b"),
                  c = QStringLiteral("/m/c"), d = QStringLiteral("/m/d");
    const TRunHistory history{{a}, {a, b}, {c, b}, {d}};
    QCOMPARE(RecentFiles(history, 5), (TRecentFiles{{a, 1}, {b, 2}, {c, 2}, {d, 3}}));
    QCOMPARE(RecentFiles(history, 2), (TRecentFiles{{b, 0}, {c, 0}, {d, 1}}));
    // The number of runs is held within 1 to 99.
    QCOMPARE(RecentFiles(history, 0), (TRecentFiles{{d, 0}}));
    QCOMPARE(RecentFiles(history, 1000), RecentFiles(history, 4));
    // Letter case makes another file.
    QVERIFY(!RecentFiles({{QStringLiteral("/M/A")}}, 1).contains(a));

    TDrawOrderOptions options;
    options.FreshRuns = 2;
    QVERIFY(RecentFiles(history, options).isEmpty());
    options.Fresh = true;
    QCOMPARE(RecentFiles(history, options), RecentFiles(history, 2));
}

void TestDrawOrder::freshFirstThenRecentOldestRunFirst_data() {
    QTest::addColumn<bool>("balance");
    QTest::newRow("random within the groups") << false;
    QTest::newRow("balanced within the groups") << true;
}

void TestDrawOrder::freshFirstThenRecentOldestRunFirst() {
    QFETCH(bool, balance);
    TStringGrid grid(3, 1);
    TWorkingState state;
    QStringList paths;
    for (int i = 1; i <= 30; ++i)
        paths << QStringLiteral("/m/%1/%2.mp3").arg(i % 4).arg(i);
    FillFullList(grid, state, paths);
    // Runs oldest first; a file of two runs counts by the newer one, and a file of the history
    // that is no longer listed is simply absent.
    const TRunHistory history{
        {paths[0], paths[1], paths[2]},
        {paths[3], paths[0], QStringLiteral("/gone.mp3")},
        {paths[4], paths[5]},
    };
    const QList<QSet<QString>> groups{
        QSet<QString>(paths.begin() + 6, paths.end()),
        {paths[1], paths[2]},
        {paths[3], paths[0]},
        {paths[4], paths[5]},
    };
    const TRecentFiles recent = RecentFiles(history, 3);
    QSet<QString> firstOfEachGroup;
    for (int draw = 0; draw < 50; ++draw) {
        SetRandomSeed(SeedOf(draw));
        const QStringList order =
            PathsOf(grid, BuildDrawOrder(grid, state.FileCount, balance, recent));
        qsizetype at = 0;
        for (const QSet<QString> &group : groups) {
            const QStringList part = order.mid(at, group.size());
            QCOMPARE(QSet<QString>(part.begin(), part.end()), group);
            firstOfEachGroup.insert(part.front());
            at += group.size();
        }
    }
    // Each group is in random order.
    QVERIFY(firstOfEachGroup.size() > 7);
}

void TestDrawOrder::balanceGivesEveryFolderTheSameChance_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("balance");
    QTest::addColumn<int>("atLeast"); // of 4000 draws, the single file comes first so often
    QTest::addColumn<int>("atMost");

    const QStringList single{QStringLiteral("/music/Одна/song.mp3")};
    const QStringList many = Paths(QStringLiteral("/music/Много/%1.mp3"), 99);
    // About half: 2000, with a standard deviation of about 32.
    QTest::newRow("one file and 99, balanced") << single + many << true << 1800 << 2200;
    QTest::newRow("99 files and one, balanced") << many + single << true << 1800 << 2200;
    // A folder counts by the files it holds directly, not by those of its sub-folders.
    QTest::newRow("the 99 in a sub-folder of the single file's")
        << single + Paths(QStringLiteral("/music/Одна/Ещё/%1.mp3"), 99) << true << 1800 << 2200;
    // About 1 in 100: 40, with a standard deviation of about 6.3.
    QTest::newRow("one file and 99, plain") << single + many << false << 15 << 70;
}

void TestDrawOrder::balanceGivesEveryFolderTheSameChance() {
    QFETCH(QStringList, paths);
    QFETCH(bool, balance);
    QFETCH(int, atLeast);
    QFETCH(int, atMost);
    // A limit of one file: the draw takes the first of the order.
    TStringGrid grid(3, 1), copy(3, 1);
    TWorkingState state;
    FillFullList(grid, state, paths);
    const auto noProgress = [](const QString &, const QString &, qint32, qint32, qint32) {
        return true;
    };
    int singleDrawn = 0;
    for (int draw = 0; draw < 4000; ++draw) {
        ClearCopyList(copy, state);
        SetRandomSeed(SeedOf(draw));
        QVERIFY(DrawCopyList(grid, copy, state, QStringLiteral("1"),
                             BuildDrawOrder(grid, state.FileCount, balance, {}), noProgress));
        QCOMPARE(copy.RowCount(), 2);
        if (copy.Cell(ColName, 1).endsWith(QStringLiteral("song.mp3")))
            ++singleDrawn;
    }
    QVERIFY2(singleDrawn >= atLeast && singleDrawn <= atMost,
             qPrintable(QString::number(singleDrawn)));
}

void TestDrawOrder::balanceIsUniformWithinAFolder() {
    // Three folders of 1, 2 and 3 files: each folder comes first a third of the time, and
    // within a folder each file equally often.
    TStringGrid grid(3, 1);
    TWorkingState state;
    const QStringList paths{QStringLiteral("/a/1"), QStringLiteral("/b/1"), QStringLiteral("/b/2"),
                            QStringLiteral("/c/1"), QStringLiteral("/c/2"), QStringLiteral("/c/3")};
    FillFullList(grid, state, paths);
    QHash<QString, int> first;
    QHash<QString, int> second; // the file after "/a/1" when it came first
    const int draws = 6000;
    for (int draw = 0; draw < draws; ++draw) {
        SetRandomSeed(SeedOf(draw));
        const QStringList order = PathsOf(grid, BuildDrawOrder(grid, state.FileCount, true, {}));
        ++first[order[0]];
        if (order[0] == QStringLiteral("/a/1"))
            ++second[order[1]];
    }
    const auto near = [](int count, double expected) {
        return count > expected * 0.85 && count < expected * 1.15;
    };
    QVERIFY2(near(first.value(QStringLiteral("/a/1")), draws / 3.0),
             qPrintable(QString::number(first.value(QStringLiteral("/a/1")))));
    for (const QString &file : {QStringLiteral("/b/1"), QStringLiteral("/b/2")})
        QVERIFY2(near(first.value(file), draws / 6.0), qPrintable(file));
    for (const QString &file :
         {QStringLiteral("/c/1"), QStringLiteral("/c/2"), QStringLiteral("/c/3")})
        QVERIFY2(near(first.value(file), draws / 9.0), qPrintable(file));
    // Once the one-file folder is used up, the two others share the next step evenly.
    const int afterA = first.value(QStringLiteral("/a/1"));
    QVERIFY(near(second.value(QStringLiteral("/b/1")) + second.value(QStringLiteral("/b/2")),
                 afterA / 2.0));
}

namespace {

// A window over twenty files of 1 MB that exist on the disk, with a limit of five files, the
// fresh picks on as the settings file may already say.
struct TFreshWindow {
    TTestWindow w;

    explicit TFreshWindow(const QStringList &sources) {
        FillFullList(w->FileGridModel(), w->State(), sources);
        w->State().TargetDir = QDir::currentPath(); // a playlist needs a folder that exists
        w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("5"));
        w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->setChecked(true);
    }

    QStringList Draw() {
        auto *button = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
        button->setEnabled(true);
        button->click();
        return CopyListPaths(w->CopyGridModel());
    }

    QLabel *RecentLine() const { return w.Find<QLabel>(QStringLiteral("LRecentFiles")); }

    void CopyTo(const QString &folder) {
        QVERIFY(MakeDir(folder));
        w->State().TargetDir = folder;
        w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->setChecked(false);
        w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
    }

    void WritePlaylist(const QString &file) {
        w.dialogs->SaveAnswers.enqueue(file);
        w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->setChecked(true);
        w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
    }
};

QStringList MakeSources(const TTempCurrentDir &dir, int count) {
    QStringList sources;
    for (int i = 1; i <= count; ++i) {
        const QString path = dir.FilePath(QStringLiteral("In/%1/song %2.mp3").arg(i % 3).arg(i));
        if (!MakeFile(path, 1))
            return {};
        sources << path;
    }
    return sources;
}

} // namespace

void TestDrawOrder::freshListsAcrossRunsAndARestart() {
    const QStringList sources = MakeSources(*m_dir, 20);
    QCOMPARE(sources.size(), 20);
    QList<QStringList> lists;
    {
        TFreshWindow window(sources);
        for (int run = 1; run <= 2; ++run) {
            lists << window.Draw();
            QVERIFY(window.RecentLine()->isHidden());
            window.CopyTo(m_dir->FilePath(QStringLiteral("Out%1").arg(run)));
            QCOMPARE(window.w.dialogs->Messages().size(), run);
        }
    }
    {
        // A new window: the option comes back from the settings file, the history from its own.
        TFreshWindow window(sources);
        window.w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->setChecked(false);
        window.w->LoadSettings(window.w->SettingsFilePath());
        QVERIFY(window.w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->isChecked());
        lists << window.Draw();
        window.WritePlaylist(m_dir->FilePath(QStringLiteral("list.m3u")));
        lists << window.Draw();
        window.CopyTo(m_dir->FilePath(QStringLiteral("Out4")));
        QVERIFY(window.w.dialogs->Errors().isEmpty());

        QSet<QString> all;
        for (const QStringList &list : lists) {
            QCOMPARE(list.size(), 5);
            all.unite(QSet<QString>(list.begin(), list.end()));
        }
        QCOMPARE(all.size(), 20); // four lists without a common file
        QVERIFY(window.RecentLine()->isHidden());

        // Every file is recent now: the fifth draw takes the oldest run's files.
        const QStringList fifth = window.Draw();
        QCOMPARE(QSet<QString>(fifth.begin(), fifth.end()),
                 QSet<QString>(lists[0].begin(), lists[0].end()));
        QVERIFY(!window.RecentLine()->isHidden());
        QCOMPARE(window.RecentLine()->text(), QStringLiteral("Файлов из недавних списков: 5"));

        // Without the option the draw takes from everything again, and says nothing of it.
        window.w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->setChecked(false);
        window.Draw();
        QVERIFY(window.RecentLine()->isHidden());
    }
    const TRunHistory history =
        ReadRunHistory(RunHistoryFilePath(m_dir->FilePath(SettingsFileName())));
    QCOMPARE(static_cast<int>(history.size()), 4);
    for (int run = 0; run < 4; ++run)
        QCOMPARE(history[static_cast<size_t>(run)], lists[run]);
}

void TestDrawOrder::onlyCompletedWritesAreRecorded() {
    const QStringList sources = MakeSources(*m_dir, 6);
    QCOMPARE(sources.size(), 6);
    TFreshWindow window(sources);
    TTestWindow &w = window.w;
    const QString historyFile = w->HistoryFilePath();
    QCOMPARE(historyFile, m_dir->FilePath(QStringLiteral("vedalir-history.txt")));
    w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("100"));
    const QStringList drawn = window.Draw();
    QCOMPARE(drawn.size(), 6);

    // The playlist dialog cancelled, a playlist that cannot be written, a cancelled copy.
    window.WritePlaylist(QString());
    window.WritePlaylist(m_dir->FilePath(QStringLiteral("no such folder/list.m3u")));
    QCOMPARE(w.dialogs->Errors().size(), 1);
    QVERIFY(w.dialogs->Messages().isEmpty());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    {
        TCancelDuringProgress cancel(w, [](TFShowMyProgress &) { return true; });
        window.CopyTo(m_dir->FilePath(QStringLiteral("Cancelled")));
        QVERIFY(cancel.Clicked());
    }
    QVERIFY(!QFile::exists(historyFile));

    // A cancelled playlist keeps its lines but is no completed run either.
    {
        TCancelDuringProgress cancel(w, [](TFShowMyProgress &) { return true; });
        window.WritePlaylist(m_dir->FilePath(QStringLiteral("cut.m3u")));
        QVERIFY(cancel.Clicked());
    }
    QVERIFY(!QFile::exists(historyFile));

    // A copy that partly fails records what it really wrote: not the file that was gone, nor
    // the one whose name the target folder already had.
    const QString target = m_dir->FilePath(QStringLiteral("Out"));
    QVERIFY(QFile::remove(drawn[1]));
    QVERIFY(MakeFile(target + QStringLiteral("/3 ") + QFileInfo(drawn[2]).fileName(), 1));
    window.CopyTo(target);
    QVERIFY(ReadRunHistory(historyFile) == (TRunHistory{{drawn[0], drawn[3], drawn[4], drawn[5]}}));

    // A playlist records every file it lists.
    window.WritePlaylist(m_dir->FilePath(QStringLiteral("list.m3u")));
    QCOMPARE(static_cast<int>(ReadRunHistory(historyFile).size()), 2);
    QCOMPARE(ReadRunHistory(historyFile).back(), drawn);
}

void TestDrawOrder::aHistoryThatCannotBeWritten_data() {
    QTest::addColumn<bool>("fresh");
    QTest::newRow("fresh picks on: told") << true;
    QTest::newRow("fresh picks off: the write goes on unhindered") << false;
}

void TestDrawOrder::aHistoryThatCannotBeWritten() {
    QFETCH(bool, fresh);
    const QStringList sources = MakeSources(*m_dir, 2);
    TFreshWindow window(sources);
    TTestWindow &w = window.w;
    w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->setChecked(fresh);
    QVERIFY(QDir().mkpath(w->HistoryFilePath())); // a folder where the history should be
    window.Draw();
    window.CopyTo(m_dir->FilePath(QStringLiteral("Out")));
    QCOMPARE(w.dialogs->Messages(), QStringList{QStringLiteral("Готово")});
    const QStringList errors =
        fresh ? QStringList{QStringLiteral("Unable to write to ") + w->HistoryFilePath() + u'.'}
              : QStringList();
    QCOMPARE(w.dialogs->Errors(), errors);
    QCOMPARE(QDir(m_dir->FilePath(QStringLiteral("Out"))).entryList(QDir::Files).size(), 2);
    QVERIFY(w->isEnabled());
}

void TestDrawOrder::optionsStoredAndReset() {
    const QString file = m_dir->FilePath(QStringLiteral("options.ini"));
    {
        TTestWindow w;
        auto *fresh = w.Find<QCheckBox>(QStringLiteral("CheckFresh"));
        auto *runs = w.Find<QSpinBox>(QStringLiteral("FreshRuns"));
        auto *balance = w.Find<QCheckBox>(QStringLiteral("CheckBalance"));
        // Off by default, five runs; the number is for the fresh picks only.
        QVERIFY(!fresh->isChecked());
        QCOMPARE(runs->value(), 5);
        QCOMPARE(runs->minimum(), 1);
        QCOMPARE(runs->maximum(), 99);
        QVERIFY(!runs->isEnabled());
        QVERIFY(!balance->isChecked());

        fresh->setChecked(true);
        QVERIFY(runs->isEnabled());
        runs->setValue(12);
        balance->setChecked(true);
        w->SaveSettings(file);
    }
    const TStoredSettings stored = LoadStoredSettings(file, m_dir->Path());
    QVERIFY(stored.CheckFresh);
    QCOMPARE(stored.FreshRuns, 12);
    QVERIFY(stored.CheckBalance);
    QFile text(file);
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QByteArray content = text.readAll();
    text.close();
    QVERIFY(content.contains("[Fresh]\nCheckFresh=1\nFreshRuns=12\n"));
    QVERIFY(content.contains("[Balance]\nCheckBalance=1\n"));

    TTestWindow w;
    auto *fresh = w.Find<QCheckBox>(QStringLiteral("CheckFresh"));
    auto *runs = w.Find<QSpinBox>(QStringLiteral("FreshRuns"));
    auto *balance = w.Find<QCheckBox>(QStringLiteral("CheckBalance"));
    w->LoadSettings(file);
    QVERIFY(fresh->isChecked());
    QCOMPARE(runs->value(), 12);
    QVERIFY(balance->isChecked());

    w.Find<QAbstractButton>(QStringLiteral("ButResetDefault"))->click();
    QVERIFY(!fresh->isChecked());
    QCOMPARE(runs->value(), 5);
    QVERIFY(!runs->isEnabled());
    QVERIFY(!balance->isChecked());

    // A number out of range is held within it.
    QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(text.write("[Fresh]\nFreshRuns=500\n[Extension]\nRowCount=2\n0=.mp3\n1=<...>\n") > 0);
    text.close();
    w->LoadSettings(file);
    QCOMPARE(runs->value(), 99);
}

QTEST_MAIN(TestDrawOrder)
#include "tst_draworder.moc"
