// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"
#include "core/lists/draworder.h"
#include "core/lists/filelist.h"
#include "core/lists/randomlist.h"
#include "core/settings/runhistory.h"
#include "core/settings/storedsettings.h"
#include "tests/cancelduringprogress.h"
#include "tests/support/closingwords.h"
#include "tests/support/filelists.h"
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
#include <map>
#include <memory>
#include <numeric>
#include <utility>

namespace {

constexpr qint64 MB = 1'000'000;

QStringList Paths(const QString &pattern, int count) {
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths << pattern.arg(i, 2, 10, QLatin1Char('0'));
    return paths;
}

// The paths of the rows of an order.
QStringList OrderPaths(const TFileList &list, const std::vector<qint32> &order) {
    QStringList paths;
    for (const qint32 row : order)
        paths << list.Path(row - 1);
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

QList<qint32> AsList(const std::vector<qint32> &order) {
    return QList<qint32>(order.begin(), order.end());
}

// The folder of a path as its text gives it: everything before its last "/".
QString FolderText(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString NameText(const QString &path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The draw order of rows 1 to paths.size() worked out from the paths alone, with the same uses
// of the generator as the draw: a file is recent when its full path is a recent file, and a
// file's folder is the text of its path before the last "/". The groups by age, the rows of
// each in ascending order, are put into random order one after the other.
std::vector<qint32> DrawOrderByPaths(const QStringList &paths, bool balance,
                                     const TRecentFiles &recent) {
    std::vector<qint32> order;
    if (!balance && recent.isEmpty()) {
        ShuffleIndexesFromCurrentSeed(order, static_cast<qint32>(paths.size()) - 1);
        return order;
    }
    std::map<int, std::vector<qint32>> groups; // by age; -1 for the files of no recent run
    for (qint32 row = 1; row <= paths.size(); ++row)
        groups[recent.value(paths[row - 1], -1)].push_back(row);
    for (auto &[age, rows] : groups) {
        if (!balance) {
            for (size_t j = rows.size() - 1; j >= 1; --j)
                std::swap(rows[static_cast<size_t>(RandomBelow(static_cast<qint32>(j) + 1))],
                          rows[j]);
            order.insert(order.end(), rows.begin(), rows.end());
            continue;
        }
        // Each step: a folder with rows left, each folder with the same chance (folders in the
        // order they first come up, an emptied one giving its place to the last), then one of
        // its rows, each with the same chance.
        QHash<QString, size_t> folderIndex;
        std::vector<std::vector<qint32>> byFolder;
        for (const qint32 row : rows) {
            const QString folder = FolderText(paths[row - 1]);
            if (!folderIndex.contains(folder)) {
                folderIndex.insert(folder, byFolder.size());
                byFolder.emplace_back();
            }
            byFolder[folderIndex.value(folder)].push_back(row);
        }
        std::vector<size_t> open(byFolder.size());
        std::iota(open.begin(), open.end(), size_t{0});
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto pick = static_cast<size_t>(RandomBelow(static_cast<qint32>(open.size())));
            std::vector<qint32> &left = byFolder[open[pick]];
            const size_t last = left.size() - 1;
            std::swap(left[static_cast<size_t>(RandomBelow(static_cast<qint32>(last) + 1))],
                      left[last]);
            order.push_back(left[last]);
            left.pop_back();
            if (left.empty()) {
                open[pick] = open.back();
                open.pop_back();
            }
        }
    }
    return order;
}

// A list of the given paths in this order, in a store that holds them otherwise than a scan:
// its folders in reverse order, an empty folder among them, files in each folder that the list
// does not hold ("~taken off.mp3", as after the user took them off), and the list's files in
// reverse store order.
TFileList ListOfAnotherStore(const QStringList &paths) {
    QStringList folders;
    for (const QString &path : paths) {
        if (!folders.contains(FolderText(path)))
            folders << FolderText(path);
    }
    std::reverse(folders.begin(), folders.end());
    auto store = std::make_shared<TFileStore>();
    store->AddFolder(QStringLiteral("/never listed"));
    QHash<QString, TFolderIndex> folderOf;
    for (const QString &folder : folders) {
        folderOf.insert(folder, store->AddFolder(folder));
        store->AddFile(folderOf.value(folder), u"~taken off.mp3", 7);
    }
    std::vector<TFileId> ids(static_cast<size_t>(paths.size()));
    for (auto at = paths.size(); at-- > 0;) {
        const QString &path = paths[at];
        ids[static_cast<size_t>(at)] =
            store->AddFile(folderOf.value(FolderText(path)), NameText(path), MB);
    }
    TFileList list(std::move(store));
    for (const TFileId id : ids)
        list.Append(id);
    return list;
}

// Four runs of the history of a list: the first and the last two hold listed files (some in
// both of two runs, the newer one counting), the second none of them; the paths that are not
// listed are spread over all four.
TRunHistory HistoryOf(const QStringList &listed, const QStringList &notListed) {
    TRunHistory history(4);
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (i % 7 < 3)
            history[static_cast<size_t>(i % 7 == 0 ? 0 : i % 7 + 1)] << listed[i];
        if (i % 5 == 0)
            history[3] << listed[i];
    }
    for (qsizetype i = 0; i < notListed.size(); ++i)
        history[static_cast<size_t>(i % 4)] << notListed[i];
    return history;
}

// Paths that name none of the listed files but come close to the first of them.
QStringList NearPaths(const QStringList &listed) {
    const QString first = listed.front();
    const QString folder = FolderText(first), name = NameText(first);
    QStringList near{
        QStringLiteral("/elsewhere/") + name,
        first.toUpper(),
        first + u'/',
        folder,
        folder + QStringLiteral("/~taken off.mp3"),
        folder + QStringLiteral("//") + name,
        folder + name,
        name,
        QString(),
        FolderText(listed.back()) + u'/' + name,
        FolderText(folder) + u'/' + name,
    };
    near.removeIf([&listed](const QString &path) { return listed.contains(path); });
    return near;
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
    void ordersFollowThePaths_data();
    void ordersFollowThePaths();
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
    const TFileList list = MakeFileList(Paths(QStringLiteral("/m/%1.mp3"), files), MB);
    const TRecentFiles recent =
        freshOfOtherFiles ? RecentFiles({{QStringLiteral("/other/1.mp3")}}, 5) : TRecentFiles();
    for (int draw = 0; draw < 20; ++draw) {
        SetRandomSeed(SeedOf(draw));
        std::vector<qint32> shuffled;
        ShuffleIndexesFromCurrentSeed(shuffled, files - 1);
        const quint32 seedAfter = RandomSeed();
        SetRandomSeed(SeedOf(draw));
        QCOMPARE(AsList(BuildDrawOrder(list, false, recent)), AsList(shuffled));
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
    QStringList paths;
    for (int i = 0; i < 500; ++i)
        paths << QStringLiteral("/m/%1/%2.mp3").arg(i % 37).arg(i);
    paths << QStringLiteral("no folder.mp3") << QStringLiteral("/root.mp3");
    const TFileList list = MakeFileList(paths, MB);
    const TRunHistory history{paths.mid(0, 50), paths.mid(40, 60), paths.mid(300, 10)};
    const TRecentFiles recent = fresh ? RecentFiles(history, 5) : TRecentFiles();
    for (int draw = 0; draw < 10; ++draw) {
        SetRandomSeed(SeedOf(draw));
        const std::vector<qint32> order = BuildDrawOrder(list, balance, recent);
        QVERIFY(IsPermutation(order, list.Count()));
    }
    // A list with no file, whether it has a store or not.
    SetRandomSeed(1);
    QVERIFY(BuildDrawOrder(TFileList(), balance, recent).empty());
    QVERIFY(BuildDrawOrder(TFileList(list.Store()), balance, recent).empty());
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
    QStringList paths;
    for (int i = 1; i <= 30; ++i)
        paths << QStringLiteral("/m/%1/%2.mp3").arg(i % 4).arg(i);
    const TFileList list = MakeFileList(paths, MB);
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
        const QStringList order = OrderPaths(list, BuildDrawOrder(list, balance, recent));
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
    QCOMPARE(CountRecentFiles(list, recent), 6);
}

void TestDrawOrder::ordersFollowThePaths_data() {
    // The listed paths, and paths of the history that name none of them beside those that
    // NearPaths gives.
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("notListed");
    QTest::addColumn<bool>("anotherStore");

    QStringList manyFolders;
    for (int i = 0; i < 300; ++i)
        manyFolders << QStringLiteral("/m/%1/%2.mp3").arg(i % 37).arg(i);
    QStringList interleaved;
    for (int i = 0; i < 15; ++i)
        interleaved << QStringLiteral("/m/%1/%2.mp3").arg(QChar(u'A' + i % 3)).arg(i);
    const QString notUtf8 = QStringLiteral("/m/") + QChar(0xDCFF) + QStringLiteral("x");

    const QList<std::pair<const char *, std::pair<QStringList, QStringList>>> lists{
        {"several folders",
         {Paths(QStringLiteral("/music/Rock/%1.mp3"), 5) +
              Paths(QStringLiteral("/music/Jazz/%1.mp3"), 3) +
              Paths(QStringLiteral("/music/Pop/%1.mp3"), 12) +
              Paths(QStringLiteral("/podcasts/Talk/%1.mp3"), 2),
          {QStringLiteral("/music/Rock/12.mp3"), QStringLiteral("/music/Jazz/05.mp3"),
           QStringLiteral("/music/01.mp3")}}},
        {"nested folders",
         {Paths(QStringLiteral("/m/a/b/c/d/%1.mp3"), 1) +
              Paths(QStringLiteral("/m/a/b/c/%1.mp3"), 3) +
              Paths(QStringLiteral("/m/a/b/%1.mp3"), 1) + Paths(QStringLiteral("/m/a/%1.mp3"), 2) +
              Paths(QStringLiteral("/m/%1.mp3"), 2),
          {QStringLiteral("/m/a/b/02.mp3"), QStringLiteral("/m/a/b/c/d/02.mp3"),
           QStringLiteral("/m/a/03.mp3"), QStringLiteral("/m/a/b/c/d"),
           QStringLiteral("/m/b/01.mp3"), QStringLiteral("/a/b/01.mp3")}}},
        {"a folder path that is a prefix of another",
         {Paths(QStringLiteral("/m/a/%1.mp3"), 3) + Paths(QStringLiteral("/m/ab/%1.mp3"), 2) +
              Paths(QStringLiteral("/m/abc/%1.mp3"), 4) +
              Paths(QStringLiteral("/m/a b/%1.mp3"), 1) +
              Paths(QStringLiteral("/m/a.b/%1.mp3"), 1) +
              QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/ab.mp3")},
          {QStringLiteral("/m/ab/03.mp3"), QStringLiteral("/m/abc/05.mp3"),
           QStringLiteral("/m/a/b/01.mp3"), QStringLiteral("/m/a/bc/01.mp3"),
           QStringLiteral("/m/ab/c/01.mp3"), QStringLiteral("/m/a"), QStringLiteral("/m/ab"),
           QStringLiteral("/m/a/"), QStringLiteral("/m/a.mp3/01.mp3"),
           QStringLiteral("/m/a b/02.mp3")}}},
        {"files of one folder apart in the list", {interleaved, {}}},
        {"many folders whose names are prefixes of others",
         {manyFolders,
          {QStringLiteral("/m/1/2.mp3"), QStringLiteral("/m/10/1.mp3"),
           QStringLiteral("/m/3/6.mp3"), QStringLiteral("/m/36/37.mp3")}}},
        {"folders that differ in letter case",
         {Paths(QStringLiteral("/m/Rock/%1.mp3"), 3) + Paths(QStringLiteral("/m/rock/%1.mp3"), 2) +
              Paths(QStringLiteral("/m/ROCK/%1.mp3"), 1),
          {QStringLiteral("/m/rock/03.mp3"), QStringLiteral("/m/ROCK/02.mp3"),
           QStringLiteral("/M/Rock/01.mp3")}}},
        {"names that are not ASCII or not UTF-8",
         {Paths(QStringLiteral("/музыка/Песни/%1.mp3"), 3) +
              Paths(QStringLiteral("/музыка/Песни/Ёлка 🎄/%1.mp3"), 2) +
              Paths(notUtf8 + QStringLiteral("/%1.mp3"), 2),
          {QStringLiteral("/МУЗЫКА/Песни/01.mp3"), QStringLiteral("/музыка/песни/01.mp3"),
           notUtf8 + QStringLiteral("/03.mp3")}}},
        {"files of the root folder",
         {Paths(QStringLiteral("/%1.mp3"), 3) + Paths(QStringLiteral("/m/%1.mp3"), 2),
          {QStringLiteral("/04.mp3"), QStringLiteral("01.mp3"), QStringLiteral("//01.mp3"),
           QStringLiteral("/m//01.mp3")}}},
    };
    for (const auto &[name, list] : lists) {
        QTest::addRow("%s, as scanned", name) << list.first << list.second << false;
        QTest::addRow("%s, another store", name) << list.first << list.second << true;
    }
}

void TestDrawOrder::ordersFollowThePaths() {
    // The draw tells files and folders apart by the numbers of the list's store, which must give
    // the same orders as the paths themselves do, for the same seed.
    QFETCH(QStringList, paths);
    QFETCH(QStringList, notListed);
    QFETCH(bool, anotherStore);
    const TFileList list = anotherStore ? ListOfAnotherStore(paths) : MakeFileList(paths, MB);
    QCOMPARE(list.Paths(), paths);
    const TRecentFiles recent = RecentFiles(HistoryOf(paths, NearPaths(paths) + notListed), 5);

    int listedRecent = 0;
    QSet<int> ages;
    for (const QString &path : paths) {
        if (recent.contains(path)) {
            ++listedRecent;
            ages.insert(recent.value(path));
        }
    }
    for (const QString &path : NearPaths(paths) + notListed)
        QVERIFY2(!paths.contains(path) && recent.contains(path), qPrintable(path));
    QCOMPARE(CountRecentFiles(list, recent), listedRecent);
    QVERIFY(ages.size() >= 2); // the rows fall into several groups

    for (const bool balance : {false, true}) {
        for (const TRecentFiles &files : {TRecentFiles(), recent}) {
            for (int draw = 0; draw < 25; ++draw) {
                SetRandomSeed(SeedOf(draw));
                const std::vector<qint32> expected = DrawOrderByPaths(paths, balance, files);
                const quint32 seedAfter = RandomSeed();
                SetRandomSeed(SeedOf(draw));
                QCOMPARE(AsList(BuildDrawOrder(list, balance, files)), AsList(expected));
                QCOMPARE(RandomSeed(), seedAfter);
            }
        }
    }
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
    const TFileList list = MakeFileList(paths, MB);
    const auto noProgress = [](const QString &, const QString &, qint32, qint32, qint32) {
        return true;
    };
    int singleDrawn = 0;
    for (int draw = 0; draw < 4000; ++draw) {
        TFileList copy;
        SetRandomSeed(SeedOf(draw));
        QVERIFY(DrawCopyList(list, copy, QStringLiteral("1"), BuildDrawOrder(list, balance, {}),
                             noProgress));
        QCOMPARE(copy.Count(), 1);
        if (copy.Path(0).endsWith(QStringLiteral("song.mp3")))
            ++singleDrawn;
    }
    QVERIFY2(singleDrawn >= atLeast && singleDrawn <= atMost,
             qPrintable(QString::number(singleDrawn)));
}

void TestDrawOrder::balanceIsUniformWithinAFolder() {
    // Three folders of 1, 2 and 3 files: each folder comes first a third of the time, and
    // within a folder each file equally often.
    const QStringList paths{QStringLiteral("/a/1"), QStringLiteral("/b/1"), QStringLiteral("/b/2"),
                            QStringLiteral("/c/1"), QStringLiteral("/c/2"), QStringLiteral("/c/3")};
    const TFileList list = MakeFileList(paths, MB);
    QHash<QString, int> first;
    QHash<QString, int> second; // the file after "/a/1" when it came first
    const int draws = 6000;
    for (int draw = 0; draw < draws; ++draw) {
        SetRandomSeed(SeedOf(draw));
        const QStringList order = OrderPaths(list, BuildDrawOrder(list, true, {}));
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
        w->FileGridModel().SetList(MakeFileList(sources, MB));
        w->State().TargetDir = QDir::currentPath(); // a playlist needs a folder that exists
        w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("5"));
        w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->setChecked(true);
    }

    // Each of these waits until the window shows the outcome; false when it does not.
    [[nodiscard]] bool Draw() {
        auto *button = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
        button->setEnabled(true);
        button->click();
        return w.WaitIdle();
    }

    QStringList Drawn() const { return w->CopyGridModel().List().Paths(); }

    QLabel *RecentLine() const { return w.Find<QLabel>(QStringLiteral("LRecentFiles")); }

    [[nodiscard]] bool CopyTo(const QString &folder) {
        if (!MakeDir(folder))
            return false;
        w->State().TargetDir = folder;
        w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->setChecked(false);
        w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
        return w.WaitIdle();
    }

    [[nodiscard]] bool WritePlaylist(const QString &file) {
        w.dialogs->SaveAnswers.enqueue(file);
        w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->setChecked(true);
        w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
        return w.WaitIdle();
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

// The lines of a playlist file.
QStringList PlaylistLines(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("(unreadable)")};
    return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

void TestDrawOrder::freshListsAcrossRunsAndARestart() {
    const QStringList sources = MakeSources(*m_dir, 20);
    QCOMPARE(sources.size(), 20);
    QList<QStringList> lists;
    {
        TFreshWindow window(sources);
        for (int run = 1; run <= 2; ++run) {
            QVERIFY(window.Draw());
            lists << window.Drawn();
            QVERIFY(window.RecentLine()->isHidden());
            QVERIFY(window.CopyTo(m_dir->FilePath(QStringLiteral("Out%1").arg(run))));
            QCOMPARE(window.w.dialogs->Messages().size(), run);
        }
    }
    {
        // A new window: the option comes back from the settings file, the history from its own.
        TFreshWindow window(sources);
        window.w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->setChecked(false);
        window.w->LoadSettings(window.w->SettingsFilePath());
        QVERIFY(window.w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->isChecked());
        QVERIFY(window.Draw());
        lists << window.Drawn();
        QVERIFY(window.WritePlaylist(m_dir->FilePath(QStringLiteral("list.m3u"))));
        QVERIFY(window.Draw());
        lists << window.Drawn();
        QVERIFY(window.CopyTo(m_dir->FilePath(QStringLiteral("Out4"))));
        QVERIFY(window.w.dialogs->Errors().isEmpty());

        QSet<QString> all;
        for (const QStringList &list : lists) {
            QCOMPARE(list.size(), 5);
            all.unite(QSet<QString>(list.begin(), list.end()));
        }
        QCOMPARE(all.size(), 20); // four lists without a common file
        QVERIFY(window.RecentLine()->isHidden());

        // Every file is recent now: the fifth draw takes the oldest run's files.
        QVERIFY(window.Draw());
        const QStringList fifth = window.Drawn();
        QCOMPARE(QSet<QString>(fifth.begin(), fifth.end()),
                 QSet<QString>(lists[0].begin(), lists[0].end()));
        QVERIFY(!window.RecentLine()->isHidden());
        QCOMPARE(window.RecentLine()->text(), QStringLiteral("Файлов из недавних списков: 5"));

        // Without the option the draw takes from everything again, and says nothing of it.
        window.w.Find<QCheckBox>(QStringLiteral("CheckFresh"))->setChecked(false);
        QVERIFY(window.Draw());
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
    QVERIFY(window.Draw());
    const QStringList drawn = window.Drawn();
    QCOMPARE(drawn.size(), 6);

    // The playlist dialog cancelled, a playlist that cannot be written, a cancelled copy.
    QVERIFY(window.WritePlaylist(QString()));
    QVERIFY(window.WritePlaylist(m_dir->FilePath(QStringLiteral("no such folder/list.m3u"))));
    QCOMPARE(w.dialogs->Errors().size(), 1);
    QVERIFY(w.dialogs->Messages().isEmpty());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    {
        // The bar counts the list's bytes, 1 MB a file though each holds one: it first moves when
        // the first file is in the folder, and the cancel comes there.
        TCancelDuringProgress cancel(w, [](const TJobProgress &p) { return p.Done > 0; });
        QVERIFY(window.CopyTo(m_dir->FilePath(QStringLiteral("Cancelled"))));
        QVERIFY(cancel.Clicked());
    }
    QCOMPARE(QDir(m_dir->FilePath(QStringLiteral("Cancelled"))).entryList(QDir::Files).size(), 1);
    // The file it copied before the cancel is on the device all the same: it is recorded.
    QVERIFY(ReadRunHistory(historyFile) == (TRunHistory{{drawn[0]}}));
    QCOMPARE(w.dialogs->Messages().size(), 1);
    QVERIFY(w.dialogs->Messages()[0].startsWith(QStringLiteral("Запись отменена.")));

    // A cancelled playlist keeps its lines but is no completed run either.
    {
        // The bar counts the lines written.
        TCancelDuringProgress cancel(w, [](const TJobProgress &p) { return p.Done >= 2; });
        QVERIFY(window.WritePlaylist(m_dir->FilePath(QStringLiteral("cut.m3u"))));
        QVERIFY(cancel.Clicked());
    }
    QCOMPARE(PlaylistLines(m_dir->FilePath(QStringLiteral("cut.m3u"))), drawn.mid(0, 2));
    QCOMPARE(static_cast<int>(ReadRunHistory(historyFile).size()), 1);
    QCOMPARE(w.dialogs->Messages().size(), 1);
    QCOMPARE(w.dialogs->Errors().size(), 1);

    // A copy that partly fails records what it really wrote: not the file that was gone, nor
    // the one whose name the target folder already had.
    const QString target = m_dir->FilePath(QStringLiteral("Out"));
    QVERIFY(QFile::remove(drawn[1]));
    QVERIFY(MakeFile(target + QStringLiteral("/3 ") + QFileInfo(drawn[2]).fileName(), 1));
    QVERIFY(window.CopyTo(target));
    QVERIFY(ReadRunHistory(historyFile) ==
            (TRunHistory{{drawn[0]}, {drawn[0], drawn[3], drawn[4], drawn[5]}}));

    // A playlist records every file it lists.
    QVERIFY(window.WritePlaylist(m_dir->FilePath(QStringLiteral("list.m3u"))));
    QCOMPARE(static_cast<int>(ReadRunHistory(historyFile).size()), 3);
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
    QVERIFY(window.Draw());
    QVERIFY(window.CopyTo(m_dir->FilePath(QStringLiteral("Out"))));
    QCOMPARE(CountsOf(w.dialogs->Messages()), QStringList{AllCopied(2)});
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

    w.dialogs->ConfirmAnswers.enqueue(true);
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
