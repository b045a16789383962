// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/formatmb.h"
#include "core/lists/stringgrid.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

enum Page { PageAllFiles = 0, PageCopyFiles = 1, PageTools = 2 };

QString PathOf(int file) {
    return QStringLiteral("/music/%1.mp3").arg(file);
}

// Writes rows into a table the way the scan and the draw leave it, numbered, and sets the
// list's total to the sum of the sizes.
void Fill(TTestWindow &w, int page, const QList<double> &sizes) {
    TStringGrid &grid = page == PageAllFiles ? w->FileGridModel() : w->CopyGridModel();
    grid.SetRowCount(static_cast<int>(sizes.size()) + 1);
    double total = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        grid.SetCell(0, i + 1, QString::number(i + 1));
        grid.SetCell(1, i + 1, PathOf(i + 1));
        grid.SetCell(2, i + 1, FormatMB(sizes[i]));
        total += sizes[i];
    }
    if (page == PageAllFiles) {
        w->State().FileCount = static_cast<int>(sizes.size());
        w->State().FullListMB = total;
    } else {
        w->State().CopyListMB = total;
    }
}

QList<QStringList> Rows(const TStringGrid &grid) {
    QList<QStringList> rows;
    for (int row = 1; row < grid.RowCount(); ++row)
        rows << QStringList{grid.Cell(0, row), grid.Cell(1, row), grid.Cell(2, row)};
    return rows;
}

QStringList Column(const TStringGrid &grid, int column) {
    QStringList texts;
    for (int row = grid.FixedRows(); row < grid.RowCount(); ++row)
        texts << grid.Cell(column, row);
    return texts;
}

} // namespace

class TestFileTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init();
    void cleanup();

    void deleteRow_data();
    void deleteRow();
    void singleRowIsNeverDeleted_data();
    void singleRowIsNeverDeleted();
    void unparsableSizeText();
    void deleteOnSettingsPage();
    void clearingAndTheWriteButton();
    void clearingALargeList_data();
    void clearingALargeList();

private:
    QTableView *Grid(int page) const;
    QTabWidget *PC() const { return m_w->Find<QTabWidget>(QStringLiteral("PC")); }
    // Brings a page forward as a click on its tab does, so that its page rule runs.
    void ShowPage(int page) const {
        PC()->setCurrentIndex(page == 3 ? 0 : 3);
        PC()->setCurrentIndex(page);
    }
    QString TotalText() const { return m_w->Find<QLabel>(QStringLiteral("LTotalSize"))->text(); }
    void ClickDelete() const {
        QTest::mouseClick(m_w->Find<QToolButton>(QStringLiteral("ButDel")), Qt::LeftButton);
    }

    std::unique_ptr<TTempCurrentDir> m_dir;
    std::unique_ptr<TTestWindow> m_w;
};

void TestFileTables::init() {
    m_dir = std::make_unique<TTempCurrentDir>();
    m_w = std::make_unique<TTestWindow>();
    (*m_w)->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w->form.get()));
}

void TestFileTables::cleanup() {
    m_w.reset();
    m_dir.reset();
}

QTableView *TestFileTables::Grid(int page) const {
    static const QString names[] = {QStringLiteral("FileGrid"), QStringLiteral("CopyGrid"),
                                    QStringLiteral("ListExt")};
    return m_w->Find<QTableView>(names[page]);
}

void TestFileTables::deleteRow_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<double>>("sizes");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("remaining"); // the files left, in order
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("total");

    const QList<double> sizes{1.5, 2.25, 3.0}; // 6.75 in all
    const int none = Qt::NoModifier;
    QTest::newRow("full list, button, middle row")
        << int(PageAllFiles) << true << none << sizes << 2 << QList<int>{1, 3} << 2
        << QStringLiteral("4,50");
    QTest::newRow("full list, Delete, last row moves the current row up")
        << int(PageAllFiles) << false << none << sizes << 3 << QList<int>{1, 2} << 2
        << QStringLiteral("3,75");
    QTest::newRow("full list, Shift+Delete, first row")
        << int(PageAllFiles) << false << int(Qt::ShiftModifier) << sizes << 1 << QList<int>{2, 3}
        << 1 << QStringLiteral("5,25");
    QTest::newRow("copy list, Ctrl+Delete, middle row")
        << int(PageCopyFiles) << false << int(Qt::ControlModifier) << sizes << 2 << QList<int>{1, 3}
        << 2 << QStringLiteral("4,50");
    QTest::newRow("copy list, button, last row") << int(PageCopyFiles) << true << none << sizes << 3
                                                 << QList<int>{1, 2} << 2 << QStringLiteral("3,75");
    // The total moves by the rounded size shown: "1,2346E05" takes 123460 off.
    QTest::newRow("scientific size text")
        << int(PageAllFiles) << false << none << QList<double>{60000.0, 123456.7} << 2
        << QList<int>{1} << 1 << QStringLiteral("59997,00");
    QTest::newRow("total leaves the scientific form")
        << int(PageCopyFiles) << true << none << QList<double>{99990.0, 20.0} << 2 << QList<int>{1}
        << 1 << QStringLiteral("99990,00");
}

void TestFileTables::deleteRow() {
    QFETCH(int, page);
    QFETCH(bool, button);
    QFETCH(int, modifiers);
    QFETCH(QList<double>, sizes);
    QFETCH(int, row);
    QFETCH(QList<int>, remaining);
    QFETCH(int, current);
    QFETCH(QString, total);

    TTestWindow &w = *m_w;
    Fill(w, page, sizes);
    const int otherCount = 5;
    if (page == PageCopyFiles)
        w->State().FileCount = otherCount;
    ShowPage(page);
    QTableView *grid = Grid(page);
    TStringGrid &model = page == PageAllFiles ? w->FileGridModel() : w->CopyGridModel();
    const QString before = TotalText();
    QCOMPARE(before,
             FormatMB(page == PageAllFiles ? w->State().FullListMB : w->State().CopyListMB));
    grid->setCurrentIndex(model.index(model.ToModelRow(row), 1));

    if (button)
        ClickDelete();
    else
        QTest::keyClick(grid, Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));

    QList<QStringList> expected;
    for (int i = 0; i < remaining.size(); ++i) {
        const int file = remaining[i];
        expected << QStringList{QString::number(i + 1), PathOf(file), FormatMB(sizes[file - 1])};
    }
    QCOMPARE(Rows(model), expected);
    QCOMPARE(model.ToGridRow(grid->currentIndex().row()), current);
    QCOMPARE(grid->currentIndex().column(), 1);
    QVERIFY(grid->selectionModel()->isRowSelected(grid->currentIndex().row(), QModelIndex()));
    QCOMPARE(TotalText(), total);
    if (page == PageAllFiles) {
        QCOMPARE(FormatMB(w->State().FullListMB), total);
        QCOMPARE(w->State().FileCount, static_cast<int>(remaining.size()));
    } else {
        QCOMPARE(FormatMB(w->State().CopyListMB), total);
        QCOMPARE(w->State().FileCount, otherCount);
    }
    QVERIFY(w.dialogs->Errors().isEmpty());
}

void TestFileTables::singleRowIsNeverDeleted_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("row"); // empty: the table stays as cleared
    QTest::addColumn<int>("fileCount");
    QTest::newRow("cleared full list") << int(PageAllFiles) << QStringList() << 0;
    QTest::newRow("cleared copy list") << int(PageCopyFiles) << QStringList() << 0;
    QTest::newRow("placeholder row")
        << int(PageAllFiles)
        << QStringList{QString(), QStringLiteral("Файлов не найдено"), QStringLiteral("0")} << 1;
    QTest::newRow("one-file list")
        << int(PageCopyFiles) << QStringList{QStringLiteral("1"), PathOf(1), QStringLiteral("2,50")}
        << 4;
}

void TestFileTables::singleRowIsNeverDeleted() {
    QFETCH(int, page);
    QFETCH(QStringList, row);
    QFETCH(int, fileCount);

    TTestWindow &w = *m_w;
    TStringGrid &model = page == PageAllFiles ? w->FileGridModel() : w->CopyGridModel();
    for (int column = 0; column < row.size(); ++column)
        model.SetCell(column, 1, row[column]);
    w->State().FileCount = fileCount;
    w->State().CopyListMB = page == PageCopyFiles && !row.isEmpty() ? 2.5 : 0.0;
    ShowPage(page);
    QTableView *grid = Grid(page);
    grid->setCurrentIndex(model.index(0, 1));
    const QList<QStringList> rows = Rows(model);
    const QString total = TotalText();

    QTest::keyClick(grid, Qt::Key_Delete);
    ClickDelete();

    QCOMPARE(Rows(model), rows);
    QCOMPARE(model.RowCount(), 2);
    QCOMPARE(w->State().FileCount, fileCount);
    QCOMPARE(TotalText(), total);
    QVERIFY(w.dialogs->Errors().isEmpty());
}

// Files added one by one to a cleared copy list go behind its empty row; deleting that row
// cannot take its size off the total.
void TestFileTables::unparsableSizeText() {
    TTestWindow &w = *m_w;
    Fill(w, PageCopyFiles, {0.0, 1.5, 2.25, 3.0});
    TStringGrid &model = w->CopyGridModel();
    model.SetCell(1, 1, QString());
    model.SetCell(2, 1, QString());
    w->State().CopyListMB = 6.75;
    ShowPage(PageCopyFiles);
    QTableView *grid = Grid(PageCopyFiles);
    grid->setCurrentIndex(model.index(0, 0));

    ClickDelete();

    QCOMPARE(w.dialogs->Errors(),
             QStringList{QStringLiteral("'' is not a valid floating point value.")});
    // The row is gone; the total, its label and the numbers are as they were.
    QList<QStringList> expected{{QStringLiteral("2"), PathOf(2), QStringLiteral("1,50")},
                                {QStringLiteral("3"), PathOf(3), QStringLiteral("2,25")},
                                {QStringLiteral("4"), PathOf(4), QStringLiteral("3,00")}};
    QCOMPARE(Rows(model), expected);
    QCOMPARE(w->State().CopyListMB, 6.75);
    QCOMPARE(TotalText(), QStringLiteral("6,75"));
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(w->isEnabled());

    // The next deletion numbers every row again, those above it too.
    grid->setCurrentIndex(model.index(2, 0));
    ClickDelete();
    expected = {{QStringLiteral("1"), PathOf(2), QStringLiteral("1,50")},
                {QStringLiteral("2"), PathOf(3), QStringLiteral("2,25")}};
    QCOMPARE(Rows(model), expected);
    QCOMPARE(TotalText(), QStringLiteral("3,75"));
    QCOMPARE(w.dialogs->Errors().size(), 1);
}

// On the settings page the button deletes the current extension, never the add row, never
// below two rows, and touches no total.
void TestFileTables::deleteOnSettingsPage() {
    TTestWindow &w = *m_w;
    Fill(w, PageAllFiles, {1.5, 2.25});
    ShowPage(PageAllFiles);
    const QString total = TotalText();
    TStringGrid &list = w->ListExtModel();
    const QStringList entries{QStringLiteral(".mp3"), QStringLiteral(".ogg"),
                              QStringLiteral(".flac"), QStringLiteral(".wav"),
                              QStringLiteral("<...>")};
    list.SetRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < entries.size(); ++row)
        list.SetCell(0, row, entries[row]);
    ShowPage(PageTools);
    QTableView *view = Grid(PageTools);
    view->setCurrentIndex(list.index(1, 0));

    ClickDelete();
    QCOMPARE(Column(list, 0), (QStringList{QStringLiteral(".mp3"), QStringLiteral(".flac"),
                                           QStringLiteral(".wav"), QStringLiteral("<...>")}));
    QCOMPARE(view->currentIndex().row(), 1);

    // The row above the add row goes; the add row becomes current and is never deleted.
    view->setCurrentIndex(list.index(2, 0));
    ClickDelete();
    const QStringList three{QStringLiteral(".mp3"), QStringLiteral(".flac"),
                            QStringLiteral("<...>")};
    QCOMPARE(Column(list, 0), three);
    QCOMPARE(view->currentIndex().row(), 2);
    ClickDelete();
    QCOMPARE(Column(list, 0), three);

    // Down to two rows, the last entry stays.
    view->setCurrentIndex(list.index(0, 0));
    ClickDelete();
    const QStringList two{QStringLiteral(".flac"), QStringLiteral("<...>")};
    QCOMPARE(Column(list, 0), two);
    ClickDelete();
    QCOMPARE(Column(list, 0), two);

    QCOMPARE(w->State().FileCount, 2);
    QCOMPARE(w->State().FullListMB, 3.75);
    QCOMPARE(TotalText(), total);
    QVERIFY(w.dialogs->Errors().isEmpty());
}

void TestFileTables::clearingAndTheWriteButton() {
    TTestWindow &w = *m_w;
    auto *trelik = w.Find<QPushButton>(QStringLiteral("ButTrelik"));
    auto *copy = w.Find<QPushButton>(QStringLiteral("ButCopy"));
    trelik->setEnabled(true);
    copy->setEnabled(true);
    Fill(w, PageAllFiles, {1.0, 2.0});
    Fill(w, PageCopyFiles, {2.0});

    w->ClearFullList();
    QVERIFY(trelik->isEnabled());
    QVERIFY(copy->isEnabled());
    QCOMPARE(w->State().FileCount, 0);
    QCOMPARE(w->State().FullListMB, 0.0);
    QCOMPARE(w->State().CopyListMB, 2.0);

    w->ClearCopyList();
    QVERIFY(trelik->isEnabled());
    QVERIFY(!copy->isEnabled());
    QCOMPARE(w->State().CopyListMB, 0.0);
    for (TStringGrid *grid : {&w->FileGridModel(), &w->CopyGridModel()}) {
        QCOMPARE(grid->RowCount(), 2);
        QCOMPARE(grid->Cell(1, 0), QStringLiteral("Имя"));
        QCOMPARE(Rows(*grid), (QList<QStringList>{{QString(), QString(), QString()}}));
    }
}

void TestFileTables::clearingALargeList_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("full list") << int(PageAllFiles);
    QTest::newRow("copy list") << int(PageCopyFiles);
}

void TestFileTables::clearingALargeList() {
    QFETCH(int, page);
    // Enough rows that the dropped texts are released away from the caller.
    constexpr int Files = 20'000;
    TTestWindow &w = *m_w;
    TStringGrid &grid = page == PageAllFiles ? w->FileGridModel() : w->CopyGridModel();
    Fill(w, page, QList<double>(Files, 2.5));
    for (int row = 1; row <= Files; ++row)
        grid.SetRowBytes(row, row);
    // Texts shared with another list stay whole.
    const QList<QStringList> kept = {Rows(grid).first(), Rows(grid).last()};
    QSignalSpy removed(&grid, &QAbstractItemModel::rowsRemoved);

    if (page == PageAllFiles)
        w->ClearFullList();
    else
        w->ClearCopyList();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), 1);
    QCOMPARE(removed[0][2].toInt(), Files - 1);
    QCOMPARE(grid.RowCount(), 2);
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.Cell(2, 0), QStringLiteral("Размер, Мб"));
    QCOMPARE(Rows(grid), (QList<QStringList>{{QString(), QString(), QString()}}));
    QCOMPARE(grid.RowBytes(1), -1);
    QCOMPARE(kept[0], (QStringList{QStringLiteral("1"), PathOf(1), QStringLiteral("2,50")}));
    QCOMPARE(kept[1], (QStringList{QString::number(Files), PathOf(Files), QStringLiteral("2,50")}));

    // The list fills again as ever.
    Fill(w, page, {1.0, 3.0});
    grid.SetRowBytes(2, 3'000'000);
    QCOMPARE(Rows(grid),
             (QList<QStringList>{{QStringLiteral("1"), PathOf(1), QStringLiteral("1,00")},
                                 {QStringLiteral("2"), PathOf(2), QStringLiteral("3,00")}}));
    QCOMPARE(grid.RowBytes(2), 3'000'000);
}

QTEST_MAIN(TestFileTables)
#include "tst_filetables.moc"
