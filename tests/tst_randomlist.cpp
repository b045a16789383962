// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/filetables.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"
#include "core/lists/stringgrid.h"
#include "core/lists/workingstate.h"
#include "core/platform/errors.h"
#include "tests/cancelduringprogress.h"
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

const QString Placeholder = QStringLiteral("Файлов не найдено");

QString PathOf(int i) {
    return QStringLiteral("/music/f%1.mp3").arg(i);
}

// Fills a file table with the given paths and sizes, numbered from 1; an empty path gives an
// empty row, as a cleared table has.
void FillTable(TStringGrid &grid, const QStringList &paths, const QList<double> &sizes) {
    grid.SetRowCount(std::max(2, static_cast<int>(paths.size()) + 1));
    WriteFileTableHeader(grid);
    for (int i = 0; i < paths.size(); ++i) {
        const int row = i + 1;
        const bool empty = paths[i].isEmpty();
        grid.SetCell(0, row, empty ? QString() : QString::number(row));
        grid.SetCell(1, row, paths[i]);
        grid.SetCell(2, row, empty ? QString() : FormatMB(sizes.value(i)));
    }
}

// A full list of files /music/f1.mp3 ... with the given sizes.
void FillFullList(TStringGrid &grid, TWorkingState &state, const QList<double> &sizes) {
    QStringList paths;
    for (int i = 1; i <= sizes.size(); ++i)
        paths << PathOf(i);
    FillTable(grid, paths, sizes);
    state.FileCount = static_cast<qint32>(sizes.size());
}

// A full list of files of the given exact sizes in bytes, each shown rounded as the scan shows it.
void FillFullListInBytes(TStringGrid &grid, TWorkingState &state, const QList<qint64> &bytes) {
    QList<double> sizes;
    for (const qint64 b : bytes)
        sizes << static_cast<double>(b) / 1e6;
    FillFullList(grid, state, sizes);
    for (int i = 0; i < bytes.size(); ++i)
        grid.SetRowBytes(i + 1, bytes[i]);
}

std::vector<qint32> Identity(int count) {
    std::vector<qint32> permutation(static_cast<size_t>(count));
    std::iota(permutation.begin(), permutation.end(), 1);
    return permutation;
}

// The full list's rows that the copy list holds, in its order.
QList<qint32> TakenRows(const TStringGrid &fileGrid, const TStringGrid &copyGrid) {
    QHash<QString, qint32> rowOf;
    for (int row = 1; row < fileGrid.RowCount(); ++row)
        rowOf.insert(fileGrid.Cell(1, row), row);
    QList<qint32> taken;
    for (int row = 1; row < copyGrid.RowCount(); ++row) {
        if (!copyGrid.Cell(1, row).isEmpty())
            taken << rowOf.value(copyGrid.Cell(1, row));
    }
    return taken;
}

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
    void drawThroughTheWindowWithNoFile();
    void drawThroughTheWindowWithABadLimit();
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
    QTest::addColumn<QList<double>>("sizes");
    QTest::addColumn<QList<qint32>>("permutation");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QList<qint32>>("taken");
    QTest::addColumn<qint32>("gaugeMax");

    QTest::newRow("the file that does not fit ends the draw")
        << QList<double>{400, 500, 300, 50} << QList<qint32>{1, 2, 3, 4} << QStringLiteral("1000")
        << QList<qint32>{1, 2} << 1000;
    QTest::newRow("rows are taken in the permutation's order")
        << QList<double>{300, 500, 400} << QList<qint32>{3, 1, 2} << QStringLiteral("1000")
        << QList<qint32>{3, 1} << 1000;
    QTest::newRow("a file filling the room exactly fits")
        << QList<double>{400, 600, 0.01} << QList<qint32>{1, 2, 3} << QStringLiteral("1000")
        << QList<qint32>{1, 2} << 1000;
    QTest::newRow("a single file above the limit")
        << QList<double>{1500} << QList<qint32>{1} << QStringLiteral("1000") << QList<qint32>{}
        << 1000;
    QTest::newRow("every file fits") << QList<double>{1.5, 2.25, 3} << QList<qint32>{2, 3, 1}
                                     << QStringLiteral("7") << QList<qint32>{2, 3, 1} << 7;
    QTest::newRow("a limit of a half rounds down to even")
        << QList<double>{1000} << QList<qint32>{1} << QStringLiteral("1000,5") << QList<qint32>{1}
        << 1000;
    QTest::newRow("a limit of a half rounds up to even")
        << QList<double>{1000} << QList<qint32>{1} << QStringLiteral("1001,5") << QList<qint32>{1}
        << 1002;
}

void TestRandomList::draw() {
    QFETCH(QList<double>, sizes);
    QFETCH(QList<qint32>, permutation);
    QFETCH(QString, limit);
    QFETCH(QList<qint32>, taken);
    QFETCH(qint32, gaugeMax);

    TStringGrid fileGrid(3, 1), copyGrid(3, 1);
    TWorkingState state;
    FillFullList(fileGrid, state, sizes);
    ClearCopyList(copyGrid, state);
    TProgressRecorder progress;

    QVERIFY(DrawCopyList(fileGrid, copyGrid, state, limit,
                         std::vector<qint32>(permutation.begin(), permutation.end()),
                         progress.Function()));

    QCOMPARE(copyGrid.RowCount(), std::max(2, static_cast<int>(taken.size()) + 1));
    double total = 0;
    QList<qint32> positions;
    for (int i = 0; i < taken.size(); ++i) {
        const int row = i + 1;
        QCOMPARE(copyGrid.Cell(0, row), QString::number(row));
        QCOMPARE(copyGrid.Cell(1, row), fileGrid.Cell(1, taken[i]));
        QCOMPARE(copyGrid.Cell(2, row), fileGrid.Cell(2, taken[i]));
        positions << static_cast<qint32>(total);
        total += ParseMB(fileGrid.Cell(2, taken[i]));
    }
    if (taken.isEmpty())
        QVERIFY(copyGrid.Cell(1, 1).isEmpty());
    QCOMPARE(state.CopyListMB, total);

    // One step for each row looked at, the one that did not fit included, then "stop".
    if (taken.size() < permutation.size())
        positions << static_cast<qint32>(total);
    QCOMPARE(progress.calls.size(), positions.size() + 1);
    for (int i = 0; i < positions.size(); ++i) {
        QCOMPARE(progress.calls[i].action, QStringLiteral("start"));
        QCOMPARE(progress.calls[i].max, gaugeMax);
        QCOMPARE(progress.calls[i].position, positions[i]);
    }
    QCOMPARE(progress.calls.constLast().action, QStringLiteral("stop"));
}

void TestRandomList::drawOfAnEmptyFullList() {
    TStringGrid fileGrid(3, 1), copyGrid(3, 1);
    TWorkingState state;
    ClearFullList(fileGrid, state);
    ClearCopyList(copyGrid, state);
    TProgressRecorder progress;
    // With no file the limit is never read, so not even a bad one stops the draw.
    QVERIFY(
        DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("abc"), {}, progress.Function()));
    QCOMPARE(progress.calls.size(), 1);
    QCOMPARE(progress.calls.front().action, QStringLiteral("stop"));
    QCOMPARE(copyGrid.RowCount(), 2);
    QCOMPARE(state.CopyListMB, 0.0);
}

void TestRandomList::drawWithALimitThatIsNoNumber() {
    TStringGrid fileGrid(3, 1), copyGrid(3, 1);
    TWorkingState state;
    FillFullList(fileGrid, state, {1, 2});
    ClearCopyList(copyGrid, state);
    TProgressRecorder progress;
    QVERIFY_THROWS_EXCEPTION(EConvertError,
                             DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("1o00"), {1, 2},
                                          progress.Function()));
    QVERIFY(progress.calls.isEmpty()); // the progress window never opened
}

void TestRandomList::drawCancelledMidway() {
    TStringGrid fileGrid(3, 1), copyGrid(3, 1);
    TWorkingState state;
    FillFullList(fileGrid, state, {10, 20, 30, 40});
    ClearCopyList(copyGrid, state);
    TProgressRecorder progress;
    progress.cancelAtStart = 3;
    QVERIFY(!DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("1000"), {4, 3, 2, 1},
                          progress.Function()));
    // The two rows taken before the cancel stay; no "stop" follows a cancel.
    QCOMPARE(copyGrid.RowCount(), 3);
    QCOMPARE(copyGrid.Cell(1, 1), PathOf(4));
    QCOMPARE(copyGrid.Cell(1, 2), PathOf(3));
    QCOMPARE(state.CopyListMB, 70.0);
    QCOMPARE(progress.calls.size(), 3);
    QCOMPARE(progress.calls.constLast().action, QStringLiteral("start"));
}

void TestRandomList::drawCountsExactBytes() {
    // Each file is shown as "1,00" but is 4,999 bytes more than 1 MB: 200 of them do not fit
    // into 200 MB.
    TStringGrid fileGrid(3, 1), copyGrid(3, 1);
    TWorkingState state;
    FillFullListInBytes(fileGrid, state, QList<qint64>(250, 1004999));
    QCOMPARE(fileGrid.Cell(2, 1), QStringLiteral("1,00"));
    ClearCopyList(copyGrid, state);
    TProgressRecorder progress;
    QVERIFY(DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("200"), Identity(250),
                         progress.Function()));
    QCOMPARE(copyGrid.RowCount(), 200); // 199 files
    QCOMPARE(copyGrid.RowBytes(199), Q_INT64_C(1004999));
    // The total shown is still the sum of the sizes shown.
    QCOMPARE(FormatMB(state.CopyListMB), QStringLiteral("199,00"));

    // A limit that holds them to the byte takes them all; one byte less leaves the last out.
    ClearCopyList(copyGrid, state);
    QVERIFY(DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("200,9998"), Identity(250),
                         progress.Function()));
    QCOMPARE(copyGrid.RowCount(), 201);
    ClearCopyList(copyGrid, state);
    QVERIFY(DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("200,999799"), Identity(250),
                         progress.Function()));
    QCOMPARE(copyGrid.RowCount(), 200);
}

void TestRandomList::drawWithFill_data() {
    QTest::addColumn<QList<double>>("sizes");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QList<qint32>>("taken");
    QTest::addColumn<int>("starts"); // progress steps: rows looked at

    const QList<double> earlyMisfit{400, 700, 300, 200, 100, 50};
    QTest::newRow("off: the first misfit ends the draw")
        << earlyMisfit << false << QList<qint32>{1} << 2;
    // 700 is passed over; 300, 200 and 100 fill the room exactly; with no room left the
    // 50 MB file is not even looked at.
    QTest::newRow("on: every later file that fits is taken")
        << earlyMisfit << true << QList<qint32>{1, 3, 4, 5} << 5;
    QTest::newRow("on: ends when no file left would fit")
        << QList<double>{900, 200, 300, 150, 101} << true << QList<qint32>{1} << 1;
    QTest::newRow("on: a list that fits whole")
        << QList<double>{1, 2, 3} << true << QList<qint32>{1, 2, 3} << 3;
    QTest::newRow("on: no file fits") << QList<double>{1001, 2000} << true << QList<qint32>{} << 0;
}

void TestRandomList::drawWithFill() {
    QFETCH(QList<double>, sizes);
    QFETCH(bool, fill);
    QFETCH(QList<qint32>, taken);
    QFETCH(int, starts);

    TStringGrid fileGrid(3, 1), copyGrid(3, 1);
    TWorkingState state;
    FillFullList(fileGrid, state, sizes);
    ClearCopyList(copyGrid, state);
    TProgressRecorder progress;
    TDrawOptions options;
    options.Fill = fill;
    QVERIFY(DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("1000"),
                         Identity(static_cast<int>(sizes.size())), progress.Function(), options));
    QCOMPARE(TakenRows(fileGrid, copyGrid), taken);
    for (int row = 1; row <= taken.size(); ++row)
        QCOMPARE(copyGrid.Cell(0, row), QString::number(row));
    double total = 0;
    for (const qint32 row : taken)
        total += sizes[row - 1];
    QCOMPARE(state.CopyListMB, total);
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
    TStringGrid fileGrid(3, 1), copyGrid(3, 1);
    TWorkingState state;
    FillFullListInBytes(fileGrid, state, bytes);
    ClearCopyList(copyGrid, state);
    std::vector<qint32> permutation;
    ShuffleIndexesFromCurrentSeed(permutation, 299);
    TProgressRecorder progress;
    TDrawOptions options;
    options.Fill = true;
    QVERIFY(DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("100"), permutation,
                         progress.Function(), options));

    const QList<qint32> taken = TakenRows(fileGrid, copyGrid);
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
    for (int row = 1; row <= 300; ++row) {
        if (!taken.contains(row))
            QVERIFY2(bytes[row - 1] > room, qPrintable(QString::number(row)));
    }
}

void TestRandomList::drawCountsAllocationUnits() {
    // Files of 0 to 4,097 bytes on a file system of 4,096-byte units with 3 units free: each
    // takes whole units, so the one of 4,097 bytes, which takes two, does not fit.
    TStringGrid fileGrid(3, 1), copyGrid(3, 1);
    TWorkingState state;
    FillFullListInBytes(fileGrid, state, {1, 4096, 0, 4097, 100});
    ClearCopyList(copyGrid, state);
    TProgressRecorder progress;
    TDrawOptions options;
    options.Fill = true;
    options.LimitBytes = 3 * 4096;
    options.AllocationUnit = 4096;
    // The limit text is not read when the limit comes in bytes.
    QVERIFY(DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("x"), Identity(5),
                         progress.Function(), options));
    QCOMPARE(TakenRows(fileGrid, copyGrid), (QList<qint32>{1, 2, 3, 5}));

    // Room kept back and room for each name count as well.
    ClearCopyList(copyGrid, state);
    options.ReservedBytes = 4096;
    options.BytesPerFile = 10;
    options.BytesPerNameUnit = 1; // "/music/fN.mp3": 6 units
    QVERIFY(DrawCopyList(fileGrid, copyGrid, state, QString(), Identity(5), progress.Function(),
                         options));
    // 8,192 bytes of room: 4,112 for the first file, then 4,080 left, too little for the
    // second; 16 for the empty one; the rest do not fit.
    QCOMPARE(TakenRows(fileGrid, copyGrid), (QList<qint32>{1, 3}));
}

void TestRandomList::copyListNumbers_data() {
    // What the full list's number column reads at row n, for n from 1.
    QTest::addColumn<int>("numbering");
    QTest::newRow("numbered from 1") << 0;
    // A deletion whose size text did not parse leaves the rows below one number off.
    QTest::newRow("one off below row 3") << 1;
    QTest::newRow("no numbers") << 2;
}

void TestRandomList::copyListNumbers() {
    QFETCH(int, numbering);
    // The copy list's rows read 1, 2, ... whatever the full list's rows read, and they keep
    // reading so when the full list loses a row and is renumbered, or is cleared.
    constexpr int Files = 12;
    TStringGrid fileGrid(3, 1), copyGrid(3, 1);
    TWorkingState state;
    FillFullList(fileGrid, state, QList<double>(Files, 1.0));
    for (int row = 1; row <= Files; ++row) {
        if (numbering == 1 && row >= 3)
            fileGrid.SetCell(ColNumber, row, QString::number(row + 1));
        else if (numbering == 2)
            fileGrid.SetCell(ColNumber, row, QString());
    }
    ClearCopyList(copyGrid, state);
    const std::vector<qint32> permutation{5, 12, 1, 7, 3, 2, 11, 9};
    TProgressRecorder progress;
    QVERIFY(DrawCopyList(fileGrid, copyGrid, state, QStringLiteral("100"), permutation,
                         progress.Function()));
    const auto checkCopyList = [&] {
        QCOMPARE(copyGrid.RowCount(), static_cast<int>(permutation.size()) + 1);
        for (int row = 1; row < copyGrid.RowCount(); ++row) {
            QCOMPARE(copyGrid.Cell(ColNumber, row), QString::number(row));
            QCOMPARE(copyGrid.Cell(ColName, row), PathOf(permutation[row - 1]));
        }
    };
    checkCopyList();

    const std::optional<TRemovedRow> removed =
        RemoveCurrentRow(fileGrid, TRowTable::FullList, ColName, 2);
    QVERIFY(removed);
    TakeRemovedRowOff(fileGrid, TRowTable::FullList, *removed, state);
    QCOMPARE(fileGrid.Cell(ColNumber, 2), QStringLiteral("2"));
    QCOMPARE(fileGrid.Cell(ColName, 2), PathOf(3));
    checkCopyList();

    ClearFullList(fileGrid, state);
    checkCopyList();
}

void TestRandomList::drawThroughTheWindow() {
    TTestWindow w;
    QList<double> sizes;
    QSet<QString> paths;
    double total = 0;
    for (int i = 1; i <= 50; ++i) {
        sizes << i * 1.25;
        total += ParseMB(FormatMB(i * 1.25));
        paths.insert(PathOf(i));
    }
    FillFullList(w->FileGridModel(), w->State(), sizes);
    w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("5000"));
    auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
    draw->setEnabled(true);
    draw->click();

    // A limit that takes every file gives a copy list of the whole full list in some order.
    TStringGrid &copy = w->CopyGridModel();
    QCOMPARE(copy.RowCount(), 51);
    QCOMPARE(copy.rowCount(), 50); // the view shows every row taken
    QSet<QString> drawn;
    for (int row = 1; row < copy.RowCount(); ++row) {
        QCOMPARE(copy.Cell(0, row), QString::number(row));
        drawn.insert(copy.Cell(1, row));
    }
    QCOMPARE(drawn, paths);
    QCOMPARE(w->State().CopyListMB, total);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), FormatMB(total));
    QVERIFY(w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
    QCOMPARE(w.Find<QTabWidget>(QStringLiteral("PC"))->currentIndex(), 1);
    QVERIFY(w->isEnabled());
    QVERIFY(w.dialogs->History.isEmpty());
}

void TestRandomList::drawThroughTheWindowWithNoFile() {
    TTestWindow w;
    auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
    draw->setEnabled(true);
    draw->click();
    // A completed draw of nothing: one empty row, and nothing for "Записать!" to write.
    QCOMPARE(w->CopyGridModel().RowCount(), 2);
    QVERIFY(w->CopyGridModel().Cell(1, 1).isEmpty());
    QVERIFY(!w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
    QCOMPARE(w.Find<QTabWidget>(QStringLiteral("PC"))->currentIndex(), 1);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), FormatMB(0));
}

void TestRandomList::drawThroughTheWindowWithABadLimit() {
    TTestWindow w;
    FillFullList(w->FileGridModel(), w->State(), {1, 2});
    FillTable(w->CopyGridModel(), {PathOf(2)}, {2});
    w->State().CopyListMB = 2;
    auto *copyButton = w.Find<QAbstractButton>(QStringLiteral("ButCopy"));
    copyButton->setEnabled(true);
    w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("x"));
    auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
    draw->setEnabled(true);
    draw->click();

    QCOMPARE(w.dialogs->Errors(),
             QStringList{QStringLiteral("'x' is not a valid floating point value.")});
    // The copy list was cleared before the limit was read.
    QCOMPARE(w->CopyGridModel().RowCount(), 2);
    QVERIFY(w->CopyGridModel().Cell(1, 1).isEmpty());
    QCOMPARE(w->State().CopyListMB, 0.0);
    QVERIFY(!copyButton->isEnabled());
    QVERIFY(w->isEnabled());
}

void TestRandomList::drawCancelledThroughTheWindow() {
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    FillFullList(w->FileGridModel(), w->State(), {10, 10, 10, 10, 10, 10});
    auto *draw = w.Find<QAbstractButton>(QStringLiteral("ButTrelik"));
    draw->setEnabled(true);
    const QString totalBefore = w.Find<QLabel>(QStringLiteral("LTotalSize"))->text();

    // The window hears of the draw's first row, and then only now and then; the cancel comes
    // during that first step, which still takes its row, and the next row stops the draw.
    TCancelDuringProgress cancel(w, [](TFShowMyProgress &) { return true; });
    draw->click();

    QVERIFY(cancel.Clicked());
    QCOMPARE(w->CopyGridModel().RowCount(), 2);
    QCOMPARE(w->CopyGridModel().rowCount(), 1);
    QCOMPARE(w->State().CopyListMB, 10.0);
    QVERIFY(!w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
    QCOMPARE(w.Find<QTabWidget>(QStringLiteral("PC"))->currentIndex(), 0);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), totalBefore);
    QVERIFY(w->ProgressWindow().isHidden());
    QVERIFY(w->isEnabled());
}

void TestRandomList::plusButton_data() {
    QTest::addColumn<QStringList>("fullList");   // Placeholder: the row of a scan that found none
    QTest::addColumn<QStringList>("copyList");   // "": the empty row of a cleared list
    QTest::addColumn<QStringList>("canBeAdded"); // empty: refused
    const QString a = PathOf(1), b = PathOf(2), c = PathOf(3);

    QTest::newRow("the one file left is added")
        << QStringList{a, b, c} << QStringList{a, b} << QStringList{c};
    QTest::newRow("equal row counts are refused")
        << QStringList{a, b} << QStringList{b, c} << QStringList{};
    QTest::newRow("a file goes behind the empty row of a cleared list")
        << QStringList{a, b} << QStringList{QString()} << QStringList{a, b};
    QTest::newRow("every file listed behind the empty row")
        << QStringList{a, b} << QStringList{QString(), b, a} << QStringList{};
    QTest::newRow("letter case is ignored")
        << QStringList{QStringLiteral("/music/Песня.mp3")}
        << QStringList{QString(), QStringLiteral("/MUSIC/пеСНЯ.MP3")} << QStringList{};
    QTest::newRow("the placeholder row is no file")
        << QStringList{Placeholder} << QStringList{QString(), a} << QStringList{};
    QTest::newRow("a cleared full list has no file")
        << QStringList{} << QStringList{a, b} << QStringList{};
}

void TestRandomList::plusButton() {
    QFETCH(QStringList, fullList);
    QFETCH(QStringList, copyList);
    QFETCH(QStringList, canBeAdded);

    TTestWindow w;
    TWorkingState &state = w->State();
    QList<double> fullSizes;
    for (int i = 0; i < fullList.size(); ++i)
        fullSizes << 10.5 * (i + 1);
    if (fullList == QStringList{Placeholder}) {
        w->FileGridModel().SetCell(1, 1, Placeholder);
        w->FileGridModel().SetCell(2, 1, QStringLiteral("0"));
        state.FileCount = 1;
    } else {
        FillTable(w->FileGridModel(), fullList, fullSizes);
        state.FileCount = static_cast<qint32>(fullList.size());
    }
    QList<double> copySizes;
    for (const QString &path : copyList)
        copySizes << (path.isEmpty() ? 0.0 : 1.0);
    FillTable(w->CopyGridModel(), copyList, copySizes);
    state.CopyListMB = std::accumulate(copySizes.begin(), copySizes.end(), 0.0);
    const double before = state.CopyListMB;
    const int rowsBefore = w->CopyGridModel().RowCount();
    w.Find<QTabWidget>(QStringLiteral("PC"))->setCurrentIndex(1);

    w.Find<QAbstractButton>(QStringLiteral("ButFilePlus"))->click();

    TStringGrid &copy = w->CopyGridModel();
    if (canBeAdded.isEmpty()) {
        QCOMPARE(w.dialogs->Messages(),
                 QStringList{QStringLiteral("Количество файлов в списках одинаковое!")});
        QCOMPARE(copy.RowCount(), rowsBefore);
        QCOMPARE(state.CopyListMB, before);
        return;
    }
    QCOMPARE(copy.RowCount(), rowsBefore + 1);
    const int row = rowsBefore;
    const QString added = copy.Cell(1, row);
    QVERIFY2(canBeAdded.contains(added), qPrintable(added));
    QCOMPARE(w.dialogs->Messages(), QStringList{QStringLiteral("Добавлен файл ") + added});
    // The earlier rows stay as they were, the empty one too, and the numbers run on.
    for (int i = 0; i < copyList.size(); ++i)
        QCOMPARE(copy.Cell(1, i + 1), copyList[i]);
    for (int r = 1; r < copy.RowCount(); ++r)
        QCOMPARE(copy.Cell(0, r), QString::number(r));
    const double size = fullSizes[fullList.indexOf(added)];
    QCOMPARE(copy.Cell(2, row), FormatMB(size));
    QCOMPARE(state.CopyListMB, before + ParseMB(FormatMB(size)));
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(), FormatMB(state.CopyListMB));
    QVERIFY(!w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
}

QTEST_MAIN(TestRandomList)
#include "tst_randomlist.moc"
