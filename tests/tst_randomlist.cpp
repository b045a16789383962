// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"
#include "core/lists/filelist.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"
#include "core/platform/errors.h"
#include "tests/cancelduringprogress.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

constexpr qint64 MB = 1'000'000;

const QString Placeholder = QStringLiteral("Файлов не найдено");

QString PathOf(int i) {
    return QStringLiteral("/music/f%1.mp3").arg(i);
}

// A full list of files /music/f1.mp3 ... of the given sizes in bytes.
TFileList FullList(const QList<qint64> &bytes) {
    std::vector<TTestFile> files;
    for (int i = 0; i < bytes.size(); ++i)
        files.emplace_back(PathOf(i + 1), bytes[i]);
    return MakeFileList(files);
}

std::vector<qint32> Identity(int count) {
    std::vector<qint32> permutation(static_cast<size_t>(count));
    std::iota(permutation.begin(), permutation.end(), 1);
    return permutation;
}

// The full list's rows (from 1) that the copy list holds, in its order; 0 for a file that is
// not the full list's.
QList<qint32> TakenRows(const TFileList &fullList, const TFileList &copyList) {
    if (copyList.Store() != fullList.Store())
        return QList<qint32>(copyList.Count(), 0);
    QHash<TFileId, qint32> rowOf;
    for (int at = 0; at < fullList.Count(); ++at)
        rowOf.insert(fullList.Id(at), at + 1);
    QList<qint32> taken;
    for (int at = 0; at < copyList.Count(); ++at)
        taken << rowOf.value(copyList.Id(at));
    return taken;
}

qint64 SumOfBytes(const TFileList &list) {
    qint64 sum = 0;
    for (int at = 0; at < list.Count(); ++at)
        sum += list.Bytes(at);
    return sum;
}

// The list in a table, for the texts a view shows of it.
struct TShownList {
    TFileListModel table;
    explicit TShownList(const TFileList &list) { table.SetList(list); }
};

struct TProgressCall {
    QString action;
    qint32 max;
    qint32 position;
};

// Records the progress protocol and answers "cancelled" from the given "start" call on.
struct TProgressRecorder {
    QList<TProgressCall> calls;
    int cancelAtStart = 0; // 1-based; 0: never

    TProgressFunction Function() {
        return [this](const QString &action, const QString &text, qint32 min, qint32 max,
                      qint32 position) {
            if (action == QStringLiteral("start")) {
                CheckText(text, QStringLiteral("формирование случайного списка."));
                CheckText(QString::number(min), QStringLiteral("0"));
            }
            calls.append({action, max, position});
            return !(action == QStringLiteral("start") && cancelAtStart > 0 &&
                     Starts() >= cancelAtStart);
        };
    }
    int Starts() const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const auto &call) {
            return call.action == QStringLiteral("start");
        }));
    }
    static void CheckText(const QString &actual, const QString &expected) {
        if (actual != expected)
            QFAIL(qPrintable(actual + QStringLiteral(" != ") + expected));
    }
};

} // namespace

class TestRandomList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() { m_dir.reset(); }

    void generatorSequence();
    void shuffleGivesEachNumberOnce_data();
    void shuffleGivesEachNumberOnce();
    void shuffleReachesEveryOrder_data();
    void shuffleReachesEveryOrder();
    void shuffleReseedsFromTheClock();

    void draw_data();
    void draw();
    void drawOfAnEmptyFullList_data();
    void drawOfAnEmptyFullList();
    void drawWithALimitThatIsNoNumber();
    void drawCancelledMidway();
    void drawCountsExactBytes();
    void drawWithFill_data();
    void drawWithFill();
    void fillLeavesOutNothingThatFits_data();
    void fillLeavesOutNothingThatFits();
    void drawCountsAllocationUnits();
    void copyListNumbers_data();
    void copyListNumbers();

    void drawThroughTheWindow();
    void drawThroughTheWindowTotalsExactBytes_data();
    void drawThroughTheWindowTotalsExactBytes();
    void drawThroughTheWindowWithNoFile();
    void drawThroughTheWindowWithABadLimit();
    void drawCancelledThroughTheWindow_data();
    void drawCancelledThroughTheWindow();
    void plusButton_data();
    void plusButton();

private:
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestRandomList::generatorSequence() {
    SetRandomSeed(0);
    QList<qint32> values;
    for (int i = 0; i < 10; ++i)
        values << RandomBelow(100);
    QCOMPARE(values, (QList<qint32>{0, 3, 86, 20, 27, 67, 31, 16, 37, 42}));

    // A range of 0 yields 0 and still moves the sequence on.
    SetRandomSeed(0);
    QCOMPARE(RandomBelow(0), 0);
    QCOMPARE(RandomSeed(), 1u);
    QCOMPARE(RandomBelow(100), 3);
}

void TestRandomList::shuffleGivesEachNumberOnce_data() {
    QTest::addColumn<int>("highest");
    QTest::newRow("empty array") << -1;
    QTest::newRow("one number") << 0;
    QTest::newRow("two numbers") << 1;
    QTest::newRow("ten numbers") << 9;
    QTest::newRow("a large collection") << 99'999;
}

void TestRandomList::shuffleGivesEachNumberOnce() {
    QFETCH(int, highest);
    std::vector<qint32> indexes;
    ShuffleIndexes(indexes, highest);
    QCOMPARE(static_cast<int>(indexes.size()), highest + 1);
    std::vector<qint32> expected(indexes.size());
    std::iota(expected.begin(), expected.end(), 1);
    std::sort(indexes.begin(), indexes.end());
    QVERIFY(indexes == expected);
}

void TestRandomList::shuffleReachesEveryOrder_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("orders");
    QTest::newRow("two files") << 2 << 2;
    QTest::newRow("three files") << 3 << 6;
    QTest::newRow("four files") << 4 << 24;
}

void TestRandomList::shuffleReachesEveryOrder() {
    QFETCH(int, count);
    QFETCH(int, orders);
    const int draws = 200 * orders;
    std::map<std::vector<qint32>, int> seen;
    for (int seed = 0; seed < draws; ++seed) {
        SetRandomSeed(static_cast<quint32>(seed) * 2654435761u);
        std::vector<qint32> indexes;
        ShuffleIndexesFromCurrentSeed(indexes, count - 1);
        ++seen[indexes];
    }
    QCOMPARE(static_cast<int>(seen.size()), orders);
    // Every order comes about equally often: no order is favoured.
    for (const auto &[order, times] : seen)
        QVERIFY2(times > 140 && times < 260, qPrintable(QString::number(times)));
}

void TestRandomList::shuffleReseedsFromTheClock() {
    // Each shuffle takes a new seed, so with two files both orders come up.
    QSet<qint32> first;
    for (int attempt = 0; attempt < 1000 && first.size() < 2; ++attempt) {
        SetRandomSeed(12345);
        std::vector<qint32> indexes;
        ShuffleIndexes(indexes, 1);
        first.insert(indexes.front());
    }
    QCOMPARE(first.size(), 2);
}

void TestRandomList::draw_data() {
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<qint32>>("permutation");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QList<qint32>>("taken");
    QTest::addColumn<qint32>("gaugeMax");

    QTest::newRow("the file that does not fit ends the draw")
        << QList<qint64>{400 * MB, 500 * MB, 300 * MB, 50 * MB} << QList<qint32>{1, 2, 3, 4}
        << QStringLiteral("1000") << QList<qint32>{1, 2} << 1000;
    QTest::newRow("rows are taken in the permutation's order")
        << QList<qint64>{300 * MB, 500 * MB, 400 * MB} << QList<qint32>{3, 1, 2}
        << QStringLiteral("1000") << QList<qint32>{3, 1} << 1000;
    QTest::newRow("a file filling the room exactly fits")
        << QList<qint64>{400 * MB, 600 * MB, 10'000} << QList<qint32>{1, 2, 3}
        << QStringLiteral("1000") << QList<qint32>{1, 2} << 1000;
    QTest::newRow("a single file above the limit")
        << QList<qint64>{1500 * MB} << QList<qint32>{1} << QStringLiteral("1000") << QList<qint32>{}
        << 1000;
    QTest::newRow("every file fits")
        << QList<qint64>{1'500'000, 2'250'000, 3 * MB} << QList<qint32>{2, 3, 1}
        << QStringLiteral("7") << QList<qint32>{2, 3, 1} << 7;
    QTest::newRow("a limit of a half rounds down to even")
        << QList<qint64>{1000 * MB} << QList<qint32>{1} << QStringLiteral("1000,5")
        << QList<qint32>{1} << 1000;
    QTest::newRow("a limit of a half rounds up to even")
        << QList<qint64>{1000 * MB} << QList<qint32>{1} << QStringLiteral("1001,5")
        << QList<qint32>{1} << 1002;
    // The gauge shows the whole megabytes taken so far, the fraction cut off; the last file is
    // one byte too many.
    QTest::newRow("sizes of odd bytes")
        << QList<qint64>{1'999'999, 1, 999'999, 7'000'002} << QList<qint32>{1, 2, 3, 4}
        << QStringLiteral("10") << QList<qint32>{1, 2, 3} << 10;
}

void TestRandomList::draw() {
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<qint32>, permutation);
    QFETCH(QString, limit);
    QFETCH(QList<qint32>, taken);
    QFETCH(qint32, gaugeMax);

    const TFileList fullList = FullList(sizes);
    // Whatever the copy list held, the draw makes it anew.
    TFileList copyList = MakeFileList({{QStringLiteral("/earlier/x.mp3"), 5 * MB}});
    TProgressRecorder progress;

    QVERIFY(DrawCopyList(fullList, copyList, limit,
                         std::vector<qint32>(permutation.begin(), permutation.end()),
                         progress.Function()));

    QCOMPARE(copyList.Store(), fullList.Store());
    QCOMPARE(TakenRows(fullList, copyList), taken);
    // The copy table numbers its own rows and shows the full list's paths and size texts.
    const TShownList full(fullList), copy(copyList);
    QCOMPARE(copy.table.rowCount(), std::max(1, static_cast<int>(taken.size())));
    qint64 total = 0;
    QList<qint32> positions;
    for (int i = 0; i < taken.size(); ++i) {
        QCOMPARE(copy.table.CellText(ColNumber, i), QString::number(i + 1));
        QCOMPARE(copy.table.CellText(ColName, i), full.table.CellText(ColName, taken[i] - 1));
        QCOMPARE(copy.table.CellText(ColSize, i), full.table.CellText(ColSize, taken[i] - 1));
        positions << static_cast<qint32>(total / MB);
        total += sizes[taken[i] - 1];
    }
    if (taken.isEmpty())
        QVERIFY(copy.table.CellText(ColName, 0).isEmpty());
    QCOMPARE(copyList.TotalBytes(), total);

    // One step for each row looked at, the one that did not fit included, then "stop".
    if (taken.size() < permutation.size())
        positions << static_cast<qint32>(total / MB);
    QCOMPARE(progress.calls.size(), positions.size() + 1);
    for (int i = 0; i < positions.size(); ++i) {
        QCOMPARE(progress.calls[i].action, QStringLiteral("start"));
        QCOMPARE(progress.calls[i].max, gaugeMax);
        QCOMPARE(progress.calls[i].position, positions[i]);
    }
    QCOMPARE(progress.calls.constLast().action, QStringLiteral("stop"));
}

void TestRandomList::drawOfAnEmptyFullList_data() {
    QTest::addColumn<bool>("ofAScan");
    QTest::newRow("cleared") << false;
    QTest::newRow("of a scan, every file taken off") << true;
}

void TestRandomList::drawOfAnEmptyFullList() {
    QFETCH(bool, ofAScan);
    const TFileList fullList = ofAScan ? TFileList(MakeFileList({PathOf(1)}).Store()) : TFileList();
    TFileList copyList = FullList({MB, 2 * MB});
    TProgressRecorder progress;
    // With no file the limit is never read, so not even a bad one stops the draw.
    QVERIFY(DrawCopyList(fullList, copyList, QStringLiteral("abc"), {}, progress.Function()));
    QCOMPARE(progress.calls.size(), 1);
    QCOMPARE(progress.calls.front().action, QStringLiteral("stop"));
    QVERIFY(copyList.IsEmpty());
    QCOMPARE(copyList.TotalBytes(), 0);
    QCOMPARE(TShownList(copyList).table.rowCount(), 1);
}

void TestRandomList::drawWithALimitThatIsNoNumber() {
    const TFileList fullList = FullList({MB, 2 * MB});
    TFileList copyList;
    TProgressRecorder progress;
    QVERIFY_THROWS_EXCEPTION(EConvertError, DrawCopyList(fullList, copyList, QStringLiteral("1o00"),
                                                         {1, 2}, progress.Function()));
    QVERIFY(progress.calls.isEmpty()); // the progress window never opened
    QVERIFY(copyList.IsEmpty());
}

void TestRandomList::drawCancelledMidway() {
    const TFileList fullList = FullList({10 * MB, 20 * MB, 30 * MB, 40 * MB});
    TFileList copyList;
    TProgressRecorder progress;
    progress.cancelAtStart = 3;
    QVERIFY(!DrawCopyList(fullList, copyList, QStringLiteral("1000"), {4, 3, 2, 1},
                          progress.Function()));
    // The two rows taken before the cancel stay; no "stop" follows a cancel.
    QCOMPARE(copyList.Paths(), (QStringList{PathOf(4), PathOf(3)}));
    QCOMPARE(copyList.TotalBytes(), 70 * MB);
    QCOMPARE(progress.calls.size(), 3);
    QCOMPARE(progress.calls.constLast().action, QStringLiteral("start"));
}

void TestRandomList::drawCountsExactBytes() {
    // Each file is shown as "1,00" but is 4,999 bytes more than 1 MB: 200 of them do not fit
    // into 200 MB.
    constexpr qint64 Size = 1'004'999;
    const TFileList fullList = FullList(QList<qint64>(250, Size));
    QCOMPARE(TShownList(fullList).table.CellText(ColSize, 0), QStringLiteral("1,00"));
    TFileList copyList;
    TProgressRecorder progress;
    QVERIFY(DrawCopyList(fullList, copyList, QStringLiteral("200"), Identity(250),
                         progress.Function()));
    QCOMPARE(copyList.Count(), 199);
    QCOMPARE(copyList.Bytes(198), Size);
    // The total is the exact sum of the bytes, not of the sizes shown ("199,00").
    QCOMPARE(copyList.TotalBytes(), 199 * Size);
    QCOMPARE(FormatMB(static_cast<double>(copyList.TotalBytes()) / 1e6), QStringLiteral("199,99"));

    // A limit that holds 200 of them to the byte takes them; one byte less leaves the last out.
    QVERIFY(DrawCopyList(fullList, copyList, QStringLiteral("200,9998"), Identity(250),
                         progress.Function()));
    QCOMPARE(copyList.Count(), 200);
    QCOMPARE(copyList.TotalBytes(), 200 * Size);
    QVERIFY(DrawCopyList(fullList, copyList, QStringLiteral("200,999799"), Identity(250),
                         progress.Function()));
    QCOMPARE(copyList.Count(), 199);
}

void TestRandomList::drawWithFill_data() {
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QList<qint32>>("taken");
    QTest::addColumn<int>("starts"); // progress steps: rows looked at

    const QList<qint64> earlyMisfit{400 * MB, 700 * MB, 300 * MB, 200 * MB, 100 * MB, 50 * MB};
    QTest::newRow("off: the first misfit ends the draw")
        << earlyMisfit << false << QList<qint32>{1} << 2;
    // 700 is passed over; 300, 200 and 100 fill the room exactly; with no room left the
    // 50 MB file is not even looked at.
    QTest::newRow("on: every later file that fits is taken")
        << earlyMisfit << true << QList<qint32>{1, 3, 4, 5} << 5;
    QTest::newRow("on: ends when no file left would fit")
        << QList<qint64>{900 * MB, 200 * MB, 300 * MB, 150 * MB, 101 * MB} << true
        << QList<qint32>{1} << 1;
    QTest::newRow("on: a list that fits whole")
        << QList<qint64>{MB, 2 * MB, 3 * MB} << true << QList<qint32>{1, 2, 3} << 3;
    QTest::newRow("on: no file fits")
        << QList<qint64>{1001 * MB, 2000 * MB} << true << QList<qint32>{} << 0;
}

void TestRandomList::drawWithFill() {
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, fill);
    QFETCH(QList<qint32>, taken);
    QFETCH(int, starts);

    const TFileList fullList = FullList(sizes);
    TFileList copyList;
    TProgressRecorder progress;
    TDrawOptions options;
    options.Fill = fill;
    QVERIFY(DrawCopyList(fullList, copyList, QStringLiteral("1000"),
                         Identity(static_cast<int>(sizes.size())), progress.Function(), options));
    QCOMPARE(TakenRows(fullList, copyList), taken);
    const TShownList copy(copyList);
    for (int row = 0; row < taken.size(); ++row)
        QCOMPARE(copy.table.CellText(ColNumber, row), QString::number(row + 1));
    qint64 total = 0;
    for (const qint32 row : taken)
        total += sizes[row - 1];
    QCOMPARE(copyList.TotalBytes(), total);
    QCOMPARE(progress.Starts(), starts);
    QCOMPARE(progress.calls.constLast().action, QStringLiteral("stop"));
}

void TestRandomList::fillLeavesOutNothingThatFits_data() {
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {1u, 7u, 2024u, 99999u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestRandomList::fillLeavesOutNothingThatFits() {
    // Files of 1 byte to 3 MB under a 100 MB limit, taken in a random order: the files taken
    // keep the permutation's order, and every file left out is larger than the room left.
    QFETCH(quint32, seed);
    SetRandomSeed(seed);
    QList<qint64> bytes;
    for (int i = 0; i < 300; ++i)
        bytes << 1 + RandomBelow(3000000);
    const TFileList fullList = FullList(bytes);
    TFileList copyList;
    std::vector<qint32> permutation;
    ShuffleIndexesFromCurrentSeed(permutation, 299);
    TProgressRecorder progress;
    TDrawOptions options;
    options.Fill = true;
    QVERIFY(DrawCopyList(fullList, copyList, QStringLiteral("100"), permutation,
                         progress.Function(), options));

    const QList<qint32> taken = TakenRows(fullList, copyList);
    QList<qint32> inOrder;
    for (const qint32 row : permutation) {
        if (taken.contains(row))
            inOrder << row;
    }
    QCOMPARE(taken, inOrder);
    qint64 room = 100000000;
    for (const qint32 row : taken)
        room -= bytes[row - 1];
    QVERIFY(room >= 0);
    QCOMPARE(copyList.TotalBytes(), 100000000 - room);
    for (int row = 1; row <= 300; ++row) {
        if (!taken.contains(row))
            QVERIFY2(bytes[row - 1] > room, qPrintable(QString::number(row)));
    }
}

void TestRandomList::drawCountsAllocationUnits() {
    // Files of 0 to 4,097 bytes on a file system of 4,096-byte units with 3 units free: each
    // takes whole units, so the one of 4,097 bytes, which takes two, does not fit.
    const TFileList fullList = FullList({1, 4096, 0, 4097, 100});
    TFileList copyList;
    TProgressRecorder progress;
    TDrawOptions options;
    options.Fill = true;
    options.LimitBytes = 3 * 4096;
    options.AllocationUnit = 4096;
    // The limit text is not read when the limit comes in bytes.
    QVERIFY(DrawCopyList(fullList, copyList, QStringLiteral("x"), Identity(5), progress.Function(),
                         options));
    QCOMPARE(TakenRows(fullList, copyList), (QList<qint32>{1, 2, 3, 5}));
    // The total is of the files' own bytes, not of the units they take.
    QCOMPARE(copyList.TotalBytes(), 1 + 4096 + 0 + 100);

    // Room kept back and room for each name count as well.
    options.ReservedBytes = 4096;
    options.BytesPerFile = 10;
    options.BytesPerNameUnit = 1; // "fN.mp3": 6 units
    QVERIFY(DrawCopyList(fullList, copyList, QString(), Identity(5), progress.Function(), options));
    // 8,192 bytes of room: 4,112 for the first file, then 4,080 left, too little for the
    // second; 16 for the empty one; the rest do not fit.
    QCOMPARE(TakenRows(fullList, copyList), (QList<qint32>{1, 3}));
}

void TestRandomList::copyListNumbers_data() {
    // The full list's row (from 0) that the user takes off.
    QTest::addColumn<int>("removed");
    QTest::newRow("the first row") << 0;
    QTest::newRow("a row in the middle") << 1;
    QTest::newRow("the last row") << 11;
}

void TestRandomList::copyListNumbers() {
    QFETCH(int, removed);
    // The copy list's rows read 1, 2, ... whatever the full list's rows read, and they keep
    // reading so when the full list loses a row and is renumbered, or is cleared: the copy
    // list keeps the files of the scan though the full list lets them go.
    constexpr int Files = 12;
    TFileListModel full;
    full.SetList(FullList(QList<qint64>(Files, MB)));
    TFileList drawn;
    const std::vector<qint32> permutation{5, 12, 1, 7, 3, 2, 11, 9};
    TProgressRecorder progress;
    QVERIFY(
        DrawCopyList(full.List(), drawn, QStringLiteral("100"), permutation, progress.Function()));
    TFileListModel copy;
    copy.SetList(drawn);
    const auto checkCopyList = [&] {
        QCOMPARE(copy.rowCount(), static_cast<int>(permutation.size()));
        QCOMPARE(copy.TotalBytes(), static_cast<qint64>(permutation.size()) * MB);
        for (int row = 0; row < copy.rowCount(); ++row) {
            QCOMPARE(copy.CellText(ColNumber, row), QString::number(row + 1));
            QCOMPARE(copy.CellText(ColName, row), PathOf(permutation[row]));
            QCOMPARE(copy.CellText(ColSize, row), QStringLiteral("1,00"));
        }
    };
    checkCopyList();

    QVERIFY(full.RemoveFileRow(removed));
    QCOMPARE(full.FileCount(), Files - 1);
    QCOMPARE(full.TotalBytes(), (Files - 1) * MB);
    for (int row = 0; row < full.rowCount(); ++row) {
        QCOMPARE(full.CellText(ColNumber, row), QString::number(row + 1));
        QCOMPARE(full.CellText(ColName, row), PathOf(row < removed ? row + 1 : row + 2));
    }
    checkCopyList();

    full.Clear();
    checkCopyList();
    full.ShowNoFilesFound();
    checkCopyList();
}

void TestRandomList::drawThroughTheWindow() {
    TTestWindow w;
    QList<qint64> sizes;
    QSet<QString> paths;
    qint64 total = 0;
    for (int i = 1; i <= 50; ++i) {
        sizes << i * 1'250'000;
        total += i * 1'250'000;
        paths.insert(PathOf(i));
    }
    w->FileGridModel().SetList(FullList(sizes));
    w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("5000"));
    auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
    draw->setEnabled(true);
    draw->click();
    QVERIFY(w.WaitIdle());

    // A limit that takes every file gives a copy list of the whole full list in some order.
    const TFileListModel &copy = w->CopyGridModel();
    QCOMPARE(copy.FileCount(), 50);
    QCOMPARE(copy.rowCount(), 50); // the view shows every row taken
    QSet<QString> drawn;
    for (int row = 0; row < copy.rowCount(); ++row) {
        QCOMPARE(copy.CellText(ColNumber, row), QString::number(row + 1));
        drawn.insert(copy.CellText(ColName, row));
    }
    QCOMPARE(drawn, paths);
    QCOMPARE(copy.TotalBytes(), total);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(),
             FormatMB(static_cast<double>(total) / 1e6));
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LFileCount"))->text(), QStringLiteral("Файлов: 50"));
    QVERIFY(w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
    QCOMPARE(w.Find<QTabWidget>(QStringLiteral("PC"))->currentIndex(), 1);
    QVERIFY(w->isEnabled());
    QVERIFY(w.dialogs->History.isEmpty());
}

void TestRandomList::drawThroughTheWindowTotalsExactBytes_data() {
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("shown"); // what the totals row shows
    // The size texts add up to less, or more, than the files' bytes.
    QTest::newRow("files shown as 1,00 that are more")
        << QList<qint64>{1'004'999, 1'004'999, 1'004'999} << Q_INT64_C(3'014'997)
        << QStringLiteral("3,01");
    QTest::newRow("files shown as 0,00")
        << QList<qint64>(10, 4'999) << Q_INT64_C(49'990) << QStringLiteral("0,05");
    QTest::newRow("files shown rounded up") << QList<qint64>{1'236'000, 2'346'000, 3'456'000}
                                            << Q_INT64_C(7'038'000) << QStringLiteral("7,04");
    QTest::newRow("sizes of every kind") << QList<qint64>{1'234'567, 7'654'321, 5, 0, 999'999}
                                         << Q_INT64_C(9'888'892) << QStringLiteral("9,89");
    QTest::newRow("beyond 4 GB") << QList<qint64>{4'294'967'296, 4'294'967'297, 999}
                                 << Q_INT64_C(8'589'935'592) << QStringLiteral("8589,90");
}

void TestRandomList::drawThroughTheWindowTotalsExactBytes() {
    QFETCH(QList<qint64>, sizes);
    QFETCH(qint64, total);
    QFETCH(QString, shown);
    QCOMPARE(std::accumulate(sizes.begin(), sizes.end(), Q_INT64_C(0)), total);
    TTestWindow w;
    w->FileGridModel().SetList(FullList(sizes));
    w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("99999"));
    auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
    draw->setEnabled(true);
    draw->click();
    QVERIFY(w.WaitIdle());

    const TFileListModel &copy = w->CopyGridModel();
    QCOMPARE(copy.FileCount(), static_cast<int>(sizes.size()));
    QCOMPARE(copy.TotalBytes(), total);
    QCOMPARE(SumOfBytes(copy.List()), total);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), shown);
}

void TestRandomList::drawThroughTheWindowWithNoFile() {
    TTestWindow w;
    auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
    draw->setEnabled(true);
    draw->click();
    QVERIFY(w.WaitIdle());
    // A completed draw of nothing: one empty row, and nothing for "Записать!" to write.
    QCOMPARE(w->CopyGridModel().FileCount(), 0);
    QCOMPARE(w->CopyGridModel().rowCount(), 1);
    QVERIFY(w->CopyGridModel().CellText(ColName, 0).isEmpty());
    QVERIFY(!w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
    QCOMPARE(w.Find<QTabWidget>(QStringLiteral("PC"))->currentIndex(), 1);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), FormatMB(0));

    // "+" then adds a file, and "Записать!" can write it at once.
    w->FileGridModel().SetList(FullList({MB}));
    w->ButFilePlusClick();
    QCOMPARE(w->CopyGridModel().FileCount(), 1);
    QVERIFY(w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
}

void TestRandomList::drawThroughTheWindowWithABadLimit() {
    TTestWindow w;
    const TFileList fullList = FullList({MB, 2 * MB});
    w->FileGridModel().SetList(fullList);
    TFileList copyList(fullList.Store());
    copyList.Append(fullList.Id(1));
    w->CopyGridModel().SetList(copyList);
    auto *copyButton = w.Find<QAbstractButton>(QStringLiteral("ButCopy"));
    copyButton->setEnabled(true);
    w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("x"));
    auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
    draw->setEnabled(true);
    draw->click();
    QVERIFY(w.WaitIdle());

    QCOMPARE(w.dialogs->Errors(),
             QStringList{QStringLiteral("'x' is not a valid floating point value.")});
    // The copy list was cleared before the limit was read.
    QCOMPARE(w->CopyGridModel().FileCount(), 0);
    QCOMPARE(w->CopyGridModel().rowCount(), 1);
    QVERIFY(w->CopyGridModel().CellText(ColName, 0).isEmpty());
    QCOMPARE(w->CopyGridModel().TotalBytes(), 0);
    QVERIFY(!copyButton->isEnabled());
    QVERIFY(w->isEnabled());
}

void TestRandomList::drawCancelledThroughTheWindow_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("taken"); // before the cancel
    // The draw reports its first row, and then one row in 1024.
    QTest::newRow("at the first row") << 6 << 0;
    QTest::newRow("midway") << 2000 << 1024;
}

void TestRandomList::drawCancelledThroughTheWindow() {
    QFETCH(int, files);
    QFETCH(int, taken);
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    const TFileList fullList = FullList(QList<qint64>(files, 10 * MB));
    w->FileGridModel().SetList(fullList);
    w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("100000"));
    auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
    draw->setEnabled(true);
    const QString totalBefore = w.Find<QLabel>(QStringLiteral("LTotalSize"))->text();

    // The bar counts the megabytes taken: midway, the cancel comes at the first report after
    // the first row.
    TCancelDuringProgress cancel(
        w, [taken](const TJobProgress &p) { return taken == 0 || p.Done > 0; });
    draw->click();
    QVERIFY(w.WaitIdle());

    QVERIFY(cancel.Clicked());
    // The rows taken before the cancel stay, each once, and none after it.
    const TFileListModel &copy = w->CopyGridModel();
    QCOMPARE(copy.FileCount(), taken);
    QCOMPARE(copy.rowCount(), std::max(1, taken));
    QCOMPARE(copy.TotalBytes(), taken * 10 * MB);
    const QList<qint32> rows = TakenRows(fullList, copy.List());
    QCOMPARE(QSet<qint32>(rows.begin(), rows.end()).size(), qsizetype(taken));
    QVERIFY(!rows.contains(0));
    QVERIFY(!w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
    QCOMPARE(w.Find<QTabWidget>(QStringLiteral("PC"))->currentIndex(), 0);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), totalBefore);
    QVERIFY(w->ProgressWindow().isHidden());
    QVERIFY(w->isEnabled());
    QVERIFY(w.dialogs->Errors().isEmpty());
}

void TestRandomList::plusButton_data() {
    QTest::addColumn<QStringList>("fullList");   // Placeholder: the row of a scan that found none
    QTest::addColumn<QStringList>("copyList");   // empty: a cleared list, shown as one empty row
    QTest::addColumn<bool>("earlierScan");       // the copy list's files are of another scan
    QTest::addColumn<QStringList>("canBeAdded"); // empty: refused
    const QString a = PathOf(1), b = PathOf(2), c = PathOf(3);

    QTest::newRow("the one file left is added")
        << QStringList{a, b, c} << QStringList{a, b} << false << QStringList{c};
    QTest::newRow("the one file left is added to a list of an earlier scan")
        << QStringList{a, b, c} << QStringList{a, b} << true << QStringList{c};
    QTest::newRow("equal file counts are refused")
        << QStringList{a, b} << QStringList{b, c} << true << QStringList{};
    QTest::newRow("a file goes into the empty row of a cleared list")
        << QStringList{a, b} << QStringList{} << false << QStringList{a, b};
    QTest::newRow("every file listed and more")
        << QStringList{a, b} << QStringList{b, a, c} << true << QStringList{};
    QTest::newRow("letter case is ignored")
        << QStringList{QStringLiteral("/music/Песня.mp3")}
        << QStringList{QStringLiteral("/MUSIC/пеСНЯ.MP3"), a} << true << QStringList{};
    QTest::newRow("the placeholder row is no file")
        << QStringList{Placeholder} << QStringList{a} << true << QStringList{};
    QTest::newRow("a cleared full list has no file")
        << QStringList{} << QStringList{a, b} << true << QStringList{};
}

void TestRandomList::plusButton() {
    QFETCH(QStringList, fullList);
    QFETCH(QStringList, copyList);
    QFETCH(bool, earlierScan);
    QFETCH(QStringList, canBeAdded);

    TTestWindow w;
    TFileListModel &full = w->FileGridModel();
    TFileListModel &copy = w->CopyGridModel();
    if (fullList == QStringList{Placeholder}) {
        full.ShowNoFilesFound();
    } else {
        QList<qint64> fullSizes;
        for (int i = 0; i < fullList.size(); ++i)
            fullSizes << 10'500'001 * (i + 1);
        std::vector<TTestFile> files;
        for (int i = 0; i < fullList.size(); ++i)
            files.emplace_back(fullList[i], fullSizes[i]);
        full.SetList(MakeFileList(files));
    }
    if (earlierScan) {
        copy.SetList(MakeFileList(copyList, MB + 1));
    } else {
        TFileList list(full.List().Store());
        const QStringList fullPaths = full.List().Paths();
        for (const QString &path : copyList)
            list.Append(full.List().Id(static_cast<int>(fullPaths.indexOf(path))));
        copy.SetList(list);
    }
    const qint64 before = copy.TotalBytes();
    QCOMPARE(before, SumOfBytes(copy.List()));
    w.Find<QTabWidget>(QStringLiteral("PC"))->setCurrentIndex(1);

    w.Find<QAbstractButton>(QStringLiteral("ButFilePlus"))->click();

    if (canBeAdded.isEmpty()) {
        QCOMPARE(w.dialogs->Messages(),
                 QStringList{QStringLiteral("Количество файлов в списках одинаковое!")});
        QCOMPARE(copy.List().Paths(), copyList);
        QCOMPARE(copy.TotalBytes(), before);
        return;
    }
    const int row = static_cast<int>(copyList.size());
    QCOMPARE(copy.FileCount(), row + 1);
    QCOMPARE(copy.rowCount(), row + 1);
    const QString added = copy.CellText(ColName, row);
    QVERIFY2(canBeAdded.contains(added), qPrintable(added));
    QCOMPARE(w.dialogs->Messages(), QStringList{QStringLiteral("Добавлен файл ") + added});
    // The earlier rows stay as they were, and the numbers run on.
    for (int i = 0; i < copyList.size(); ++i)
        QCOMPARE(copy.CellText(ColName, i), copyList[i]);
    for (int r = 0; r < copy.rowCount(); ++r)
        QCOMPARE(copy.CellText(ColNumber, r), QString::number(r + 1));
    const qint64 size = full.List().Bytes(static_cast<int>(fullList.indexOf(added)));
    QCOMPARE(copy.List().Bytes(row), size);
    QCOMPARE(copy.CellText(ColSize, row), FormatMB(static_cast<double>(size) / 1e6));
    QCOMPARE(copy.TotalBytes(), before + size);
    QCOMPARE(SumOfBytes(copy.List()), before + size);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(),
             FormatMB(static_cast<double>(before + size) / 1e6));
    // The copy list holds a file: "Записать!" can write it.
    QVERIFY(w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
}

QTEST_MAIN(TestRandomList)
#include "tst_randomlist.moc"
