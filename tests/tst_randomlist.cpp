#include "lists/filetables.h"
#include "lists/formatmb.h"
#include "lists/randomlist.h"
#include "lists/stringgrid.h"
#include "lists/workingstate.h"
#include "platform/errors.h"
#include "tests/cancelduringprogress.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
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

    // The cancel comes while the fourth row is looked at (the bar then stands at the 20 MB
    // that the first two rows came to), so that step still takes its row, and the next one
    // stops the draw.
    TCancelDuringProgress cancel(
        w, [](TFShowMyProgress &progress) { return progress.GaugePosition() >= 20; });
    draw->click();

    QVERIFY(cancel.Clicked());
    QCOMPARE(w->CopyGridModel().RowCount(), 5);
    QCOMPARE(w->CopyGridModel().rowCount(), 4);
    QCOMPARE(w->State().CopyListMB, 40.0);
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
