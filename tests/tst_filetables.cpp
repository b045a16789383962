// SPDX-License-Identifier: GPL-3.0-or-later
// The table model of the full list and of the copy list, alone and in the window: the texts of
// its cells, its one row when empty, deleting rows, the totals.
#include "app/filelistmodel.h"
#include "core/lists/formatmb.h"
#include "core/lists/stringgrid.h"
#include "core/platform/pathcodec.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

enum Page { PageAllFiles = 0, PageCopyFiles = 1, PageTools = 2 };

QString PathOf(int file) {
    return QStringLiteral("/music/%1.mp3").arg(file);
}

// The files 1, 2, ... of one folder with these sizes in bytes, in that order.
TFileList Files(const QList<qint64> &bytes) {
    std::vector<TTestFile> files;
    for (int i = 0; i < bytes.size(); ++i)
        files.emplace_back(PathOf(i + 1), bytes[i]);
    return MakeFileList(files);
}

TFileListModel &Model(TTestWindow &w, int page) {
    return page == PageAllFiles ? w->FileGridModel() : w->CopyGridModel();
}

// Puts a list into a table as the scan and the draw leave it.
void Fill(TTestWindow &w, int page, const QList<qint64> &bytes) {
    Model(w, page).SetList(Files(bytes));
}

QList<QStringList> Rows(const TFileListModel &model) {
    QList<QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << QStringList{model.CellText(ColNumber, row), model.CellText(ColName, row),
                            model.CellText(ColSize, row)};
    return rows;
}

// What a view is given to show, row by row.
QList<QStringList> ShownRows(const TFileListModel &model, int role = Qt::DisplayRole) {
    QList<QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.data(model.index(row, column), role).toString();
        rows << cells;
    }
    return rows;
}

// The rows left after one was taken off, numbered by their new places.
QList<QStringList> WithoutRow(QList<QStringList> rows, int row) {
    rows.removeAt(row);
    for (int i = 0; i < rows.size(); ++i)
        rows[i][ColNumber] = QString::number(i + 1);
    return rows;
}

QList<QStringList> EmptyRow() {
    return {{QString(), QString(), QString()}};
}

// A table's columns but its numbers.
class TWithoutNumbers : public QSortFilterProxyModel {
protected:
    bool filterAcceptsColumn(int column, const QModelIndex &) const override {
        return column != ColNumber;
    }
};

qint64 Sum(const QList<qint64> &bytes) {
    return std::accumulate(bytes.cbegin(), bytes.cend(), qint64(0));
}

} // namespace

class TestFileTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void cleanup();

    // The model alone.
    void sizeTexts_data();
    void sizeTexts();
    void cellTexts();
    void emptyList_data();
    void emptyList();
    void removeFileRow_data();
    void removeFileRow();
    void removeFileRowRefused_data();
    void removeFileRowRefused();
    void modelStaysConsistent();

    // In the window.
    void deleteRow_data();
    void deleteRow();
    void singleRowIsNeverDeleted_data();
    void singleRowIsNeverDeleted();
    void addedFilesTakeTheEmptyRow();
    void deleteOnSettingsPage();
    void clearingAndTheWriteButton();
    void clearingALargeList_data();
    void clearingALargeList();

private:
    void OpenWindow();
    QTableView *Grid(int page) const;
    QTabWidget *PC() const { return m_w->Find<QTabWidget>(QStringLiteral("PC")); }
    // Brings a page forward as a click on its tab does, so that its page rule runs.
    void ShowPage(int page) const {
        PC()->setCurrentIndex(page == 3 ? 0 : 3);
        PC()->setCurrentIndex(page);
    }
    QString TotalText() const { return m_w->Find<QLabel>(QStringLiteral("LTotalSize"))->text(); }
    QString CountText() const { return m_w->Find<QLabel>(QStringLiteral("LFileCount"))->text(); }
    void ClickDelete() const {
        QTest::mouseClick(m_w->Find<QToolButton>(QStringLiteral("ButDel")), Qt::LeftButton);
    }

    std::unique_ptr<TTempCurrentDir> m_dir;
    std::unique_ptr<TTestWindow> m_w;
};

void TestFileTables::OpenWindow() {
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

void TestFileTables::sizeTexts_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Around the hundredths of a megabyte, exactly halfway between two, and the sizes from
    // 1000 MB on, which show fewer decimals or the scientific form.
    const auto row = [](qint64 bytes, const char *text) {
        QTest::addRow("%lld", static_cast<long long>(bytes)) << bytes << QString::fromUtf8(text);
    };
    row(0, "0,00");
    row(1, "0,00");
    row(4'999, "0,00");
    row(5'000, "0,01");
    row(5'001, "0,01");
    row(10'000, "0,01");
    row(2'344'999, "2,34");
    row(2'345'000, "2,35");
    row(2'345'001, "2,35");
    row(99'994'999, "99,99");
    row(99'995'000, "100,00");
    row(998'999'999, "999,00");
    row(999'000'000, "999,00");
    row(999'994'999, "999,99");
    row(999'995'000, "1000,00");
    row(1'234'567'890, "1234,60");
    row(99'999'499'999, "99999,00");
    row(99'999'500'000, "1E05");
    row(123'456'789'012'345, "1,2346E08");
}

// A file's size cell and the total of a list of it alone: the megabytes of its exact size.
void TestFileTables::sizeTexts() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FileSizeText(bytes), text);

    TFileListModel model;
    model.SetList(MakeFileList({{QStringLiteral("/music/a.mp3"), bytes}}));
    QCOMPARE(model.CellText(ColSize, 0), text);
    QCOMPARE(model.data(model.index(0, ColSize)).toString(), text);
    QCOMPARE(model.TotalBytes(), bytes);
}

// Every cell of a list of files of several folders, names that are not UTF-8 among them: the
// path as the system names it, and as it can be shown.
void TestFileTables::cellTexts() {
    // "песня.mp3" as a disk from a system in code page 1251 holds it, and a cut sequence.
    const QString cp1251 = FromNativeName(QByteArrayView("\xef\xe5\xf1\xed\xff.mp3"));
    const QString cut = FromNativeName(QByteArrayView("a\xd0.mp3"));
    const QString mark(1, QChar(QChar::ReplacementCharacter));
    const QList<TTestFile> files{
        {QStringLiteral("/music/a.mp3"), 1'500'000},
        {QStringLiteral("/music/Песни/б.mp3"), 0},
        {QStringLiteral("/music/old/") + cp1251, 2'345'000},
        {QStringLiteral("/x.mp3"), 999'995'000},
        {QStringLiteral("/music/old/") + cut, 4'999},
        {QStringLiteral("/music/a2.mp3"), 5'000}, // the first folder again
    };
    TFileListModel model;
    model.SetList(MakeFileList(std::vector<TTestFile>(files.cbegin(), files.cend())));

    const QList<QStringList> rows{
        {QStringLiteral("1"), QStringLiteral("/music/a.mp3"), QStringLiteral("1,50")},
        {QStringLiteral("2"), QStringLiteral("/music/Песни/б.mp3"), QStringLiteral("0,00")},
        {QStringLiteral("3"), QStringLiteral("/music/old/") + cp1251, QStringLiteral("2,35")},
        {QStringLiteral("4"), QStringLiteral("/x.mp3"), QStringLiteral("1000,00")},
        {QStringLiteral("5"), QStringLiteral("/music/old/") + cut, QStringLiteral("0,00")},
        {QStringLiteral("6"), QStringLiteral("/music/a2.mp3"), QStringLiteral("0,01")},
    };
    QCOMPARE(Rows(model), rows);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.FileCount(), 6);
    QCOMPARE(model.TotalBytes(), 1'500'000 + 2'345'000 + 999'995'000 + 4'999 + 5'000);
    QCOMPARE(model.List().Paths(),
             (QStringList{rows[0][1], rows[1][1], rows[2][1], rows[3][1], rows[4][1], rows[5][1]}));

    // The path goes back to the disk's own bytes.
    QCOMPARE(ToNativeName(model.CellText(ColName, 2)),
             QByteArray("/music/old/\xef\xe5\xf1\xed\xff.mp3"));
    QCOMPARE(ToNativeName(model.CellText(ColName, 4)), QByteArray("/music/old/a\xd0.mp3"));

    // A view shows a mark for each byte that did not decode; editing gives the path itself.
    QList<QStringList> shown = rows;
    shown[2][1] = QStringLiteral("/music/old/") + mark.repeated(5) + QStringLiteral(".mp3");
    shown[4][1] = QStringLiteral("/music/old/a") + mark + QStringLiteral(".mp3");
    QCOMPARE(ShownRows(model), shown);
    QCOMPARE(ShownRows(model, Qt::EditRole), rows);
    QVERIFY(!model.data(model.index(0, ColName), Qt::DecorationRole).isValid());

    QCOMPARE(model.headerData(ColNumber, Qt::Horizontal).toString(), QStringLiteral("№"));
    QCOMPARE(model.headerData(ColName, Qt::Horizontal).toString(), QStringLiteral("Имя"));
    QCOMPARE(model.headerData(ColSize, Qt::Horizontal).toString(), QStringLiteral("Размер, Мб"));
    // Rows outside the table have no texts.
    QCOMPARE(model.CellText(ColName, 6), QString());
    QCOMPARE(model.CellText(ColName, -1), QString());
}

void TestFileTables::emptyList_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<bool>("noFilesFound");
    const QStringList empty{QString(), QString(), QString()};
    const QStringList placeholder{QString(), QStringLiteral("Файлов не найдено"),
                                  QStringLiteral("0")};
    QTest::newRow("new") << QString() << empty << false;
    QTest::newRow("cleared") << QStringLiteral("list clear") << empty << false;
    QTest::newRow("an empty list of a store") << QStringLiteral("empty") << empty << false;
    QTest::newRow("a scan found nothing") << QStringLiteral("list none") << placeholder << true;
    QTest::newRow("found nothing twice") << QStringLiteral("none none") << placeholder << true;
    QTest::newRow("cleared after nothing found") << QStringLiteral("none clear") << empty << false;
    QTest::newRow("an empty list after nothing found")
        << QStringLiteral("none empty") << empty << false;
    QTest::newRow("a list after nothing found, cleared")
        << QStringLiteral("none list clear") << empty << false;
}

// An empty list shows one row that stands for no file: an empty one, or the placeholder of a
// scan that found nothing.
void TestFileTables::emptyList() {
    QFETCH(QString, how);
    QFETCH(QStringList, row);
    QFETCH(bool, noFilesFound);
    TFileListModel model;
    const TFileList files = Files({1'000'000, 2'000'000});
    for (const QString &step : how.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"list")
            model.SetList(files);
        else if (step == u"clear")
            model.Clear();
        else if (step == u"none")
            model.ShowNoFilesFound();
        else if (step == u"empty")
            model.SetList(TFileList(files.Store()));
    }
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(Rows(model), QList<QStringList>{row});
    QCOMPARE(ShownRows(model), QList<QStringList>{row});
    QCOMPARE(model.FileCount(), 0);
    QCOMPARE(model.TotalBytes(), 0);
    QVERIFY(model.List().IsEmpty());
    QCOMPARE(model.ShowsNoFilesFound(), noFilesFound);
    QCOMPARE(model.headerData(ColSize, Qt::Horizontal).toString(), QStringLiteral("Размер, Мб"));
    // The files that were shown are left as they were for whoever holds them.
    QCOMPARE(files.Count(), 2);
    QCOMPARE(files.TotalBytes(), 3'000'000);
}

void TestFileTables::removeFileRow_data() {
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<int>>("removed");   // rows, one after the other
    QTest::addColumn<QList<int>>("remaining"); // the files left, in order

    const QList<qint64> four{1'000'001, 2'000'002, 3'000'003, 4'000'004};
    QTest::newRow("first") << four << QList<int>{0} << QList<int>{2, 3, 4};
    QTest::newRow("middle") << four << QList<int>{2} << QList<int>{1, 2, 4};
    QTest::newRow("last") << four << QList<int>{3} << QList<int>{1, 2, 3};
    QTest::newRow("down to the last file") << four << QList<int>{1, 2, 0} << QList<int>{3};
    QTest::newRow("two files") << QList<qint64>{5'000, 4'999} << QList<int>{0} << QList<int>{2};
}

// The rows below a deleted one move up and take the numbers of their new places; the total
// is the exact sum of the files left.
void TestFileTables::removeFileRow() {
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<int>, removed);
    QFETCH(QList<int>, remaining);
    TFileListModel model;
    model.SetList(Files(sizes));
    QList<QStringList> expected = Rows(model);

    for (const int row : removed) {
        QSignalSpy removedRows(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const int before = model.rowCount();
        QVERIFY(model.RemoveFileRow(row));
        expected = WithoutRow(expected, row);
        QCOMPARE(Rows(model), expected);
        QCOMPARE(ShownRows(model), expected);
        QCOMPARE(removedRows.size(), 1);
        QCOMPARE(removedRows[0][1].toInt(), row);
        QCOMPARE(removedRows[0][2].toInt(), row);
        // A view is told of the new numbers of the rows that moved up, and only of those.
        QSet<int> renumbered;
        for (const QList<QVariant> &signal : changed) {
            const auto from = signal[0].value<QModelIndex>();
            const auto to = signal[1].value<QModelIndex>();
            QVERIFY(from.column() <= ColNumber && to.column() >= ColNumber);
            for (int moved = from.row(); moved <= to.row(); ++moved)
                renumbered.insert(moved);
        }
        QSet<int> moved;
        for (int at = row; at < before - 1; ++at)
            moved.insert(at);
        QCOMPARE(renumbered, moved);
    }
    QList<qint64> left;
    QStringList paths;
    for (const int file : remaining) {
        left << sizes[file - 1];
        paths << PathOf(file);
    }
    QCOMPARE(model.List().Paths(), paths);
    QCOMPARE(model.FileCount(), remaining.size());
    QCOMPARE(model.TotalBytes(), Sum(left));
    QVERIFY(!model.ShowsNoFilesFound());
}

void TestFileTables::removeFileRowRefused_data() {
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<bool>("noFilesFound");
    QTest::addColumn<int>("row");
    QTest::newRow("empty row") << QList<qint64>{} << false << 0;
    QTest::newRow("placeholder row") << QList<qint64>{} << true << 0;
    QTest::newRow("one file") << QList<qint64>{2'500'000} << false << 0;
    QTest::newRow("below the last row") << QList<qint64>{1, 2, 3} << false << 3;
    QTest::newRow("above the first row") << QList<qint64>{1, 2, 3} << false << -1;
}

// The last row stays whatever it holds, and a row that is not there is not deleted.
void TestFileTables::removeFileRowRefused() {
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, noFilesFound);
    QFETCH(int, row);
    TFileListModel model;
    if (noFilesFound)
        model.ShowNoFilesFound();
    else
        model.SetList(Files(sizes));
    const QList<QStringList> rows = Rows(model);
    QSignalSpy removedRows(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    QVERIFY(!model.RemoveFileRow(row));
    QCOMPARE(Rows(model), rows);
    QCOMPARE(model.FileCount(), sizes.size());
    QCOMPARE(model.TotalBytes(), Sum(sizes));
    QCOMPARE(model.ShowsNoFilesFound(), noFilesFound);
    QCOMPARE(removedRows.size() + changed.size() + reset.size(), 0);
}

// Whatever happens to the list, the model keeps to the rules of item models, and a view over
// it sees the rows that the texts give.
void TestFileTables::modelStaysConsistent() {
    TFileListModel model;
    // The tester takes the first column's data for what identifies a row and expects the row
    // below removed ones to show it unchanged at its new place; the number column shows the
    // place itself, so rows that move are checked through a view of the other columns, and the
    // numbers below.
    TWithoutNumbers withoutNumbers;
    withoutNumbers.setSourceModel(&model);
    const QAbstractItemModelTester paths(&withoutNumbers,
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto whole = std::make_unique<QAbstractItemModelTester>(
        &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    view.setModel(&model);
    const auto consistent = [&] {
        if (view.model()->rowCount() != std::max(1, model.FileCount()) ||
            withoutNumbers.rowCount() != model.rowCount() || withoutNumbers.columnCount() != 2)
            return false;
        for (int row = 0; row < model.FileCount(); ++row) {
            if (model.CellText(ColNumber, row) != QString::number(row + 1) ||
                withoutNumbers.index(row, 0).data().toString() != model.List().Path(row))
                return false;
        }
        return true;
    };

    QList<qint64> sizes;
    for (int file = 1; file <= 300; ++file)
        sizes << file * 1'000;
    const TFileList all = Files(sizes);

    model.ShowNoFilesFound();
    QVERIFY(consistent());
    model.SetList(all);
    QCOMPARE(view.model()->rowCount(), 300);
    QVERIFY(consistent());

    // Filled one file at a time, the first into the empty row.
    model.Clear();
    model.SetList(TFileList(all.Store()));
    for (int at = 0; at < 20; ++at)
        model.AppendFile(all.Id(at));
    QCOMPARE(model.FileCount(), 20);
    QCOMPARE(model.CellText(ColName, 0), PathOf(1));
    QCOMPARE(model.CellText(ColName, 19), PathOf(20));
    QCOMPARE(model.TotalBytes(), Sum(sizes.first(20)));
    QVERIFY(consistent());

    // Rows removed at the bottom move no row.
    model.SetList(all);
    for (int count = 300; count > 290; --count)
        QVERIFY(model.RemoveFileRow(count - 1));
    QVERIFY(consistent());

    // Rows removed at the top, in the middle and at the bottom until one is left.
    whole.reset();
    int step = 0;
    while (model.FileCount() > 1) {
        const int count = model.FileCount();
        const int row = step % 3 == 0 ? 0 : step % 3 == 1 ? count / 2 : count - 1;
        QVERIFY(model.RemoveFileRow(row));
        QVERIFY(consistent());
        ++step;
    }
    QVERIFY(!model.RemoveFileRow(0));
    QCOMPARE(step, 289);
    QCOMPARE(model.TotalBytes(), model.List().Bytes(0));

    whole = std::make_unique<QAbstractItemModelTester>(
        &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.Clear();
    QVERIFY(consistent());
    model.ShowNoFilesFound();
    model.SetList(all);
    model.Clear();
    QCOMPARE(Rows(model), EmptyRow());
    QVERIFY(consistent());
}

void TestFileTables::deleteRow_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QString>("before");       // the total shown before
    QTest::addColumn<int>("row");              // from 0
    QTest::addColumn<QList<int>>("remaining"); // the files left, in order
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("total");

    const QList<qint64> sizes{1'500'000, 2'250'000, 3'000'000}; // 6,75 MB in all
    const QString all = QStringLiteral("6,75");
    const int none = Qt::NoModifier;
    QTest::newRow("full list, button, middle row")
        << int(PageAllFiles) << true << none << sizes << all << 1 << QList<int>{1, 3} << 1
        << QStringLiteral("4,50");
    QTest::newRow("full list, Delete, last row moves the current row up")
        << int(PageAllFiles) << false << none << sizes << all << 2 << QList<int>{1, 2} << 1
        << QStringLiteral("3,75");
    QTest::newRow("full list, Shift+Delete, first row")
        << int(PageAllFiles) << false << int(Qt::ShiftModifier) << sizes << all << 0
        << QList<int>{2, 3} << 0 << QStringLiteral("5,25");
    QTest::newRow("copy list, Ctrl+Delete, middle row")
        << int(PageCopyFiles) << false << int(Qt::ControlModifier) << sizes << all << 1
        << QList<int>{1, 3} << 1 << QStringLiteral("4,50");
    QTest::newRow("copy list, button, last row")
        << int(PageCopyFiles) << true << none << sizes << all << 2 << QList<int>{1, 2} << 1
        << QStringLiteral("3,75");
    // The total is the exact sum of the files left, whatever their sizes show.
    QTest::newRow("scientific size text")
        << int(PageAllFiles) << false << none << QList<qint64>{60'000'000'000, 123'456'700'000}
        << QStringLiteral("1,8346E05") << 1 << QList<int>{1} << 0 << QStringLiteral("60000,00");
    QTest::newRow("total leaves the scientific form")
        << int(PageCopyFiles) << true << none << QList<qint64>{99'990'000'000, 20'000'000}
        << QStringLiteral("1,0001E05") << 1 << QList<int>{1} << 0 << QStringLiteral("99990,00");
}

void TestFileTables::deleteRow() {
    QFETCH(int, page);
    QFETCH(bool, button);
    QFETCH(int, modifiers);
    QFETCH(QList<qint64>, sizes);
    QFETCH(QString, before);
    QFETCH(int, row);
    QFETCH(QList<int>, remaining);
    QFETCH(int, current);
    QFETCH(QString, total);

    OpenWindow();
    TTestWindow &w = *m_w;
    Fill(w, page, sizes);
    // The other list has files of its own.
    const int other = page == PageAllFiles ? PageCopyFiles : PageAllFiles;
    const QList<qint64> otherSizes{1, 2, 3, 4, 5};
    Fill(w, other, otherSizes);
    ShowPage(page);
    QTableView *grid = Grid(page);
    TFileListModel &model = Model(w, page);
    QCOMPARE(TotalText(), before);
    QCOMPARE(CountText(), QStringLiteral("Файлов: %1").arg(sizes.size()));
    grid->setCurrentIndex(model.index(row, 1));

    if (button)
        ClickDelete();
    else
        QTest::keyClick(grid, Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));

    QList<QStringList> expected;
    QList<qint64> left;
    for (int i = 0; i < remaining.size(); ++i) {
        const int file = remaining[i];
        expected << QStringList{QString::number(i + 1), PathOf(file),
                                FileSizeText(sizes[file - 1])};
        left << sizes[file - 1];
    }
    QCOMPARE(Rows(model), expected);
    QCOMPARE(grid->currentIndex().row(), current);
    QCOMPARE(grid->currentIndex().column(), 1);
    QVERIFY(grid->selectionModel()->isRowSelected(grid->currentIndex().row(), QModelIndex()));
    QCOMPARE(TotalText(), total);
    QCOMPARE(model.TotalBytes(), Sum(left));
    QCOMPARE(model.FileCount(), remaining.size());
    QCOMPARE(CountText(), QStringLiteral("Файлов: %1").arg(remaining.size()));
    QCOMPARE(Model(w, other).FileCount(), otherSizes.size());
    QCOMPARE(Model(w, other).TotalBytes(), Sum(otherSizes));
    QVERIFY(w.dialogs->Errors().isEmpty());
}

void TestFileTables::singleRowIsNeverDeleted_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<qint64>>("sizes"); // none: the table as cleared
    QTest::addColumn<bool>("noFilesFound");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("total");
    const QStringList empty{QString(), QString(), QString()};
    QTest::newRow("cleared full list")
        << int(PageAllFiles) << QList<qint64>{} << false << empty << QStringLiteral("0,00");
    QTest::newRow("cleared copy list")
        << int(PageCopyFiles) << QList<qint64>{} << false << empty << QStringLiteral("0,00");
    QTest::newRow("placeholder row")
        << int(PageAllFiles) << QList<qint64>{} << true
        << QStringList{QString(), QStringLiteral("Файлов не найдено"), QStringLiteral("0")}
        << QStringLiteral("0,00");
    QTest::newRow("one-file list")
        << int(PageCopyFiles) << QList<qint64>{2'500'000} << false
        << QStringList{QStringLiteral("1"), PathOf(1), QStringLiteral("2,50")}
        << QStringLiteral("2,50");
    QTest::newRow("one-file full list")
        << int(PageAllFiles) << QList<qint64>{1'000'000} << false
        << QStringList{QStringLiteral("1"), PathOf(1), QStringLiteral("1,00")}
        << QStringLiteral("1,00");
}

void TestFileTables::singleRowIsNeverDeleted() {
    QFETCH(int, page);
    QFETCH(QList<qint64>, sizes);
    QFETCH(bool, noFilesFound);
    QFETCH(QStringList, row);
    QFETCH(QString, total);

    OpenWindow();
    TTestWindow &w = *m_w;
    TFileListModel &model = Model(w, page);
    if (noFilesFound)
        model.ShowNoFilesFound();
    else if (!sizes.isEmpty())
        Fill(w, page, sizes);
    const int other = page == PageAllFiles ? PageCopyFiles : PageAllFiles;
    Fill(w, other, {1'000'000, 1'000'000, 1'000'000, 1'000'000});
    ShowPage(page);
    QTableView *grid = Grid(page);
    grid->setCurrentIndex(model.index(0, 1));
    QCOMPARE(Rows(model), QList<QStringList>{row});
    QCOMPARE(TotalText(), total);
    const QString count = QStringLiteral("Файлов: %1").arg(sizes.size());
    QCOMPARE(CountText(), count);

    QTest::keyClick(grid, Qt::Key_Delete);
    ClickDelete();

    QCOMPARE(Rows(model), QList<QStringList>{row});
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.FileCount(), sizes.size());
    QCOMPARE(model.TotalBytes(), Sum(sizes));
    QCOMPARE(model.ShowsNoFilesFound(), noFilesFound);
    QCOMPARE(Model(w, other).FileCount(), 4);
    QCOMPARE(TotalText(), total);
    QCOMPARE(CountText(), count);
    QVERIFY(w.dialogs->Errors().isEmpty());
}

// Files added one by one to a cleared copy list: the first takes the empty row, so that every
// row stands for a file, and deleting any of them keeps the total the exact sum of the rest.
void TestFileTables::addedFilesTakeTheEmptyRow() {
    OpenWindow();
    TTestWindow &w = *m_w;
    const QList<qint64> sizes{0, 1'500'000, 2'250'000, 3'000'000};
    Fill(w, PageAllFiles, sizes);
    w->ClearCopyList();
    ShowPage(PageCopyFiles);
    TFileListModel &model = w->CopyGridModel();
    QTableView *grid = Grid(PageCopyFiles);
    auto *plus = w.Find<QToolButton>(QStringLiteral("ButFilePlus"));
    QVERIFY(plus->isVisible());

    for (int added = 1; added <= 4; ++added) {
        QTest::mouseClick(plus, Qt::LeftButton);
        QCOMPARE(model.FileCount(), added);
        QCOMPARE(model.rowCount(), added);
        QCOMPARE(w.dialogs->Messages().size(), added);
        QCOMPARE(w.dialogs->Messages().last(),
                 QStringLiteral("Добавлен файл ") + model.CellText(ColName, added - 1));
        QCOMPARE(CountText(), QStringLiteral("Файлов: %1").arg(added));
    }
    QList<QStringList> rows = Rows(model);
    QList<QStringList> expected;
    for (int file = 1; file <= 4; ++file)
        expected << QStringList{QString(), PathOf(file), FileSizeText(sizes[file - 1])};
    QList<QStringList> unnumbered = rows;
    for (int i = 0; i < unnumbered.size(); ++i) {
        QCOMPARE(unnumbered[i][ColNumber], QString::number(i + 1));
        unnumbered[i][ColNumber].clear();
    }
    std::sort(unnumbered.begin(), unnumbered.end());
    QCOMPARE(unnumbered, expected);
    QCOMPARE(model.TotalBytes(), 6'750'000);
    QCOMPARE(TotalText(), QStringLiteral("6,75"));

    // Every file of the full list is in it: nothing more to add.
    QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(w.dialogs->Messages().last(),
             QStringLiteral("Количество файлов в списках одинаковое!"));
    QCOMPARE(Rows(model), rows);

    // The first row goes: the numbers of every row follow.
    qint64 left = model.TotalBytes();
    grid->setCurrentIndex(model.index(0, 0));
    left -= model.List().Bytes(0);
    ClickDelete();
    rows = WithoutRow(rows, 0);
    QCOMPARE(Rows(model), rows);
    QCOMPARE(model.TotalBytes(), left);
    QCOMPARE(TotalText(), FormatMB(static_cast<double>(left) / 1e6));
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(w->isEnabled());

    grid->setCurrentIndex(model.index(1, 0));
    left -= model.List().Bytes(1);
    ClickDelete();
    rows = WithoutRow(rows, 1);
    QCOMPARE(Rows(model), rows);
    QCOMPARE(model.TotalBytes(), left);
    QCOMPARE(TotalText(), FormatMB(static_cast<double>(left) / 1e6));
    QCOMPARE(CountText(), QStringLiteral("Файлов: 2"));
    QVERIFY(w.dialogs->Errors().isEmpty());
}

// On the settings page the button deletes the current extension, never the add row, never
// below two rows, and touches no total.
void TestFileTables::deleteOnSettingsPage() {
    OpenWindow();
    TTestWindow &w = *m_w;
    Fill(w, PageAllFiles, {1'500'000, 2'250'000});
    ShowPage(PageAllFiles);
    const QString total = TotalText();
    QCOMPARE(total, QStringLiteral("3,75"));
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
    const auto column = [&list] {
        QStringList texts;
        for (int row = list.FixedRows(); row < list.RowCount(); ++row)
            texts << list.Cell(0, row);
        return texts;
    };

    ClickDelete();
    QCOMPARE(column(), (QStringList{QStringLiteral(".mp3"), QStringLiteral(".flac"),
                                    QStringLiteral(".wav"), QStringLiteral("<...>")}));
    QCOMPARE(view->currentIndex().row(), 1);

    // The row above the add row goes; the add row becomes current and is never deleted.
    view->setCurrentIndex(list.index(2, 0));
    ClickDelete();
    const QStringList three{QStringLiteral(".mp3"), QStringLiteral(".flac"),
                            QStringLiteral("<...>")};
    QCOMPARE(column(), three);
    QCOMPARE(view->currentIndex().row(), 2);
    ClickDelete();
    QCOMPARE(column(), three);

    // Down to two rows, the last entry stays.
    view->setCurrentIndex(list.index(0, 0));
    ClickDelete();
    const QStringList two{QStringLiteral(".flac"), QStringLiteral("<...>")};
    QCOMPARE(column(), two);
    ClickDelete();
    QCOMPARE(column(), two);

    QCOMPARE(w->FileGridModel().FileCount(), 2);
    QCOMPARE(w->FileGridModel().TotalBytes(), 3'750'000);
    QCOMPARE(TotalText(), total);
    QVERIFY(w.dialogs->Errors().isEmpty());
}

void TestFileTables::clearingAndTheWriteButton() {
    OpenWindow();
    TTestWindow &w = *m_w;
    auto *trelik = w.Find<QPushButton>(QStringLiteral("ButTrelik"));
    auto *copy = w.Find<QPushButton>(QStringLiteral("ButCopy"));
    trelik->setEnabled(true);
    copy->setEnabled(true);
    Fill(w, PageAllFiles, {1'000'000, 2'000'000});
    Fill(w, PageCopyFiles, {2'000'000});

    w->ClearFullList();
    QVERIFY(trelik->isEnabled());
    QVERIFY(copy->isEnabled());
    QCOMPARE(w->FileGridModel().FileCount(), 0);
    QCOMPARE(w->FileGridModel().TotalBytes(), 0);
    QCOMPARE(w->CopyGridModel().FileCount(), 1);
    QCOMPARE(w->CopyGridModel().TotalBytes(), 2'000'000);

    w->ClearCopyList();
    QVERIFY(trelik->isEnabled());
    QVERIFY(!copy->isEnabled());
    QCOMPARE(w->CopyGridModel().TotalBytes(), 0);
    for (TFileListModel *model : {&w->FileGridModel(), &w->CopyGridModel()}) {
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->FileCount(), 0);
        QCOMPARE(model->headerData(ColName, Qt::Horizontal).toString(), QStringLiteral("Имя"));
        QCOMPARE(Rows(*model), EmptyRow());
        QVERIFY(!model->ShowsNoFilesFound());
    }
}

void TestFileTables::clearingALargeList_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("full list") << int(PageAllFiles);
    QTest::newRow("copy list") << int(PageCopyFiles);
}

void TestFileTables::clearingALargeList() {
    QFETCH(int, page);
    constexpr int Count = 20'000;
    OpenWindow();
    TTestWindow &w = *m_w;
    TFileListModel &model = Model(w, page);
    QList<qint64> sizes;
    for (int file = 1; file <= Count; ++file)
        sizes << file;
    Fill(w, page, sizes);
    // A list shared with another holder stays whole.
    const TFileList kept = model.List();
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    if (page == PageAllFiles)
        w->ClearFullList();
    else
        w->ClearCopyList();
    // The views are told once, not row by row.
    QCOMPARE(removed.size() + reset.size(), 1);
    if (!removed.isEmpty()) {
        QCOMPARE(removed[0][1].toInt(), 1);
        QCOMPARE(removed[0][2].toInt(), Count - 1);
    }
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.headerData(ColSize, Qt::Horizontal).toString(), QStringLiteral("Размер, Мб"));
    QCOMPARE(Rows(model), EmptyRow());
    QCOMPARE(model.FileCount(), 0);
    QCOMPARE(model.TotalBytes(), 0);
    QCOMPARE(kept.Count(), Count);
    QCOMPARE(kept.Path(0), PathOf(1));
    QCOMPARE(kept.Path(Count - 1), PathOf(Count));
    QCOMPARE(kept.Bytes(Count - 1), Count);
    QCOMPARE(kept.TotalBytes(), Sum(sizes));

    // The list fills again as ever.
    Fill(w, page, {1'000'000, 3'000'000});
    QCOMPARE(Rows(model),
             (QList<QStringList>{{QStringLiteral("1"), PathOf(1), QStringLiteral("1,00")},
                                 {QStringLiteral("2"), PathOf(2), QStringLiteral("3,00")}}));
    QCOMPARE(model.List().Bytes(1), 3'000'000);
    QCOMPARE(model.TotalBytes(), 4'000'000);
}

QTEST_MAIN(TestFileTables)
#include "tst_filetables.moc"
