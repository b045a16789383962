// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filegriddelegate.h"
#include "app/filelistmodel.h"
#include "core/lists/formatmb.h"
#include "core/lists/stringgrid.h"
#include "core/platform/errors.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>

// Drives the main window through its models, its named child widgets and simulated input, and
// compares what the user would see. Qt Test calls init and cleanup around each test and each data
// row, so every run gets a current directory of its own. Each test builds a TTestWindow as a
// local, which is destroyed before cleanup releases that directory. A slot ending in _data fills
// the table of rows that the slot of the same name without the ending reads with QFETCH. Lists are
// put straight into the two grid models, and error texts are read back from the scripted dialogs.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() { m_dir.reset(); }

    void firstStartDefaults();
    void pageRules_data();
    void pageRules();
    void totalsFollowThePage();
    void aboutTexts();
    void errorGuardShowsTextWithFullStop_data();
    void errorGuardShowsTextWithFullStop();
    void homePageLink();
    void eachWindowStartsClean();
    void tablesUseTheirRoom();
    void fillBarShowsTheShareOfTheLimit();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();

private:
    // Made anew in init and released in cleanup. Qt Test uses one test object for the whole run,
    // so a directory held as a plain member would be shared by the tests.
    std::unique_ptr<TTempCurrentDir> m_dir;
};

// Checks the window in two phases: first as built and not yet shown, then after the first showing,
// which changes the visibility of the totals but must leave the size alone.
void TestMainWindow::firstStartDefaults() {
    TTestWindow w;
    const QString cwd = QDir::currentPath();
    QCOMPARE(w->windowTitle(), QStringLiteral("Тобрикс"));
    // The expected folders are built from the current directory, which is the temporary one made
    // in init, so no path is fixed in the test.
    QCOMPARE(w->State().ProgramDir, cwd);
    QCOMPARE(w->State().SourceDir, cwd + QStringLiteral("/In"));
    QCOMPARE(w->State().TargetDir, cwd + QStringLiteral("/Out"));
    // The limit in megabytes; fillBarShowsTheShareOfTheLimit counts on this starting value.
    QCOMPARE(w.Find<QLineEdit>(QStringLiteral("NeedSize"))->text(), QStringLiteral("1000"));
    QVERIFY(w.Find<QCheckBox>(QStringLiteral("CheckName"))->isChecked());
    QVERIFY(!w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->isChecked());
    QVERIFY(w.Find<QRadioButton>(QStringLiteral("ExtInList"))->isChecked());
    QVERIFY(!w.Find<QRadioButton>(QStringLiteral("ExtAll"))->isChecked());

    TStringGrid &ext = w->ListExtModel();
    QCOMPARE(ext.RowCount(), 2);
    QCOMPARE(ext.Cell(0, 0), QStringLiteral(".mp3"));
    QCOMPARE(ext.Cell(0, 1), QStringLiteral("<...>"));

    QCOMPARE(w->size(), QSize(728, 485));
    QCOMPARE(w.Find<QSplitter>(QStringLiteral("Splitter1"))->sizes().constFirst(), 217);
    for (const QString &name : {QStringLiteral("FileGrid"), QStringLiteral("CopyGrid")}) {
        auto *grid = w.Find<QTableView>(name);
        QVERIFY(grid);
        // The stored widths, or wider where a header text needs it.
        QVERIFY(grid->columnWidth(0) >= 29);
        QVERIFY(grid->columnWidth(0) >= grid->horizontalHeader()->sectionSizeHint(0));
        QVERIFY(grid->columnWidth(2) >= 67);
        QVERIFY(grid->columnWidth(2) >= grid->horizontalHeader()->sectionSizeHint(2));
        // With tab key navigation on, a table would use Tab to move between its cells and the
        // focus would not leave it, which tabReachesEveryControl needs.
        QVERIFY(!grid->tabKeyNavigation());
    }

    // Both tables cleared: header and one empty row; totals zero.
    for (TFileListModel *list : {&w->FileGridModel(), &w->CopyGridModel()}) {
        // An empty list still has one row in the view, so rowCount() is 1 while FileCount() is 0.
        // Code that needs the number of files must ask for FileCount().
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->headerData(0, Qt::Horizontal).toString(), QStringLiteral("№"));
        QCOMPARE(list->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Имя"));
        QCOMPARE(list->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Размер, Мб"));
        for (int column = 0; column < 3; ++column)
            QVERIFY(list->CellText(column, 0).isEmpty());
        QCOMPARE(list->FileCount(), 0);
        QCOMPARE(list->TotalBytes(), 0);
    }

    QVERIFY(w.Find<QPushButton>(QStringLiteral("ButList"))->isEnabled());
    // Both stay disabled while there is no list to work on, and for that reason neither is in the
    // Tab orders of tabReachesEveryControl_data: Qt passes over disabled widgets.
    QVERIFY(!w.Find<QPushButton>(QStringLiteral("ButTrelik"))->isEnabled());
    QVERIFY(!w.Find<QPushButton>(QStringLiteral("ButCopy"))->isEnabled());
    auto *pc = w.Find<QTabWidget>(QStringLiteral("PC"));
    QCOMPARE(pc->count(), 4);
    QCOMPARE(pc->currentIndex(), 0);
    // The position in this list is the page number the other tests pass to setCurrentIndex, so
    // moving a tab changes the meaning of their data rows.
    const QStringList tabs = {QStringLiteral("Общий список файлов"),
                              QStringLiteral("Список для копирования"), QStringLiteral("Настройки"),
                              QStringLiteral("О программе")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(pc->tabText(i), tabs[i]);

    // Before the first showing the totals are hidden.
    QVERIFY(w.Find<QLabel>(QStringLiteral("Label1"))->isHidden());
    QVERIFY(w.Find<QLabel>(QStringLiteral("LTotalSize"))->isHidden());

    // The first showing runs the first page's rule and centres the window.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QVERIFY(!w.Find<QLabel>(QStringLiteral("Label1"))->isHidden());
    QVERIFY(!w.Find<QLabel>(QStringLiteral("LTotalSize"))->isHidden());
    QVERIFY(w.Find<QToolButton>(QStringLiteral("ButFilePlus"))->isHidden());
    // The literal is written with a comma and then given the decimal point of the current locale,
    // so the comparison holds under any locale.
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(),
             QStringLiteral("0,00").replace(u',', QLocale().decimalPoint()));
    QCOMPARE(w->size(), QSize(728, 485));
}

// One row for each tab. "totals" stands for Label1, LTotalSize and LFileCount together, and "plus"
// for both ButFilePlus and FillBar. The settings row shows that "del" does not follow "totals".
void TestMainWindow::pageRules_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("totals");
    QTest::addColumn<bool>("del");
    QTest::addColumn<bool>("plus");
    QTest::newRow("full list") << 0 << true << true << false;
    QTest::newRow("copy list") << 1 << true << true << true;
    QTest::newRow("settings") << 2 << false << true << false;
    QTest::newRow("about") << 3 << false << false << false;
}

void TestMainWindow::pageRules() {
    QFETCH(int, page);
    QFETCH(bool, totals);
    QFETCH(bool, del);
    QFETCH(bool, plus);
    TTestWindow w;
    w->show();
    auto *pc = w.Find<QTabWidget>(QStringLiteral("PC"));
    // Visit another page first, so that every page is really switched to.
    pc->setCurrentIndex(page == 3 ? 2 : 3);
    pc->setCurrentIndex(page);
    QCOMPARE(!w.Find<QLabel>(QStringLiteral("Label1"))->isHidden(), totals);
    QCOMPARE(!w.Find<QLabel>(QStringLiteral("LTotalSize"))->isHidden(), totals);
    QCOMPARE(!w.Find<QToolButton>(QStringLiteral("ButDel"))->isHidden(), del);
    QCOMPARE(!w.Find<QToolButton>(QStringLiteral("ButFilePlus"))->isHidden(), plus);
    QCOMPARE(!w.Find<QLabel>(QStringLiteral("LFileCount"))->isHidden(), totals);
    QCOMPARE(!w.Find<QProgressBar>(QStringLiteral("FillBar"))->isHidden(), plus);
}

// The label shows the sum of the current page's list in units of 1,000,000 bytes, rounded to two
// decimals. The full list has 12,000,000 + 345,678 = 12,345,678 bytes, shown as 12,35; the copy
// list has 3,456,700, shown as 3,46.
void TestMainWindow::totalsFollowThePage() {
    TTestWindow w;
    w->show();
    w->FileGridModel().SetList(MakeFileList(
        {{QStringLiteral("/a/1.mp3"), 12'000'000}, {QStringLiteral("/a/2.mp3"), 345'678}}));
    w->CopyGridModel().SetList(MakeFileList({{QStringLiteral("/a/2.mp3"), 3'456'700}}));
    auto *pc = w.Find<QTabWidget>(QStringLiteral("PC"));
    auto *total = w.Find<QLabel>(QStringLiteral("LTotalSize"));
    const QChar dp = QLocale().decimalPoint().front();
    pc->setCurrentIndex(1);
    QCOMPARE(total->text(), QStringLiteral("3,46").replace(u',', dp));
    // The last page has no list of its own, so the label must keep the copy list's text until a
    // page with a list is chosen.
    pc->setCurrentIndex(3);
    QCOMPARE(total->text(), QStringLiteral("3,46").replace(u',', dp)); // unchanged while hidden
    pc->setCurrentIndex(0);
    QCOMPARE(total->text(), QStringLiteral("12,35").replace(u',', dp));
}

void TestMainWindow::aboutTexts() {
    TTestWindow w;
    const QString text = w.Find<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText();
    // split() keeps empty parts, so the two blank lines between the three paragraphs count, which
    // gives five lines.
    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0],
             QStringLiteral("Программа предназначена для создания случайного списка файлов из "
                            "существующих."));
    QVERIFY(lines[1].isEmpty());
    QCOMPARE(lines[2],
             QStringLiteral(
                 "Для чего это нужно? Допустим, у Вас есть mp3-плеер ёмкостью 1Гб, а музыки на "
                 "компьютере - 60 Гб! Но ничего конкретного слушать не хочется... И вот тут на "
                 "помощь придёт эта программа. Она составит список из файлов, которые находятся в "
                 "\"Исходной папке\" (включая вложенные папки) и скопирует его 'Конечную папку'! "
                 "Всё, что нужно, это указать 'Исходную' и 'Конечную' папки и задать размер Вашего "
                 "носителя."));
    QVERIFY(lines[3].isEmpty());
    QCOMPARE(lines[4], QStringLiteral("Любой файл из списка можно удалить, нажав на 'Delete' или "
                                      "на 'крест' в левом нижнем углу окна программы. Добавляются "
                                      "файлы кнопкой 'плюс'."));
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LCopir"))->text(), QStringLiteral("©"));
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LHomePage"))->text(),
             QStringLiteral("Домашняя страница программы"));
}

void TestMainWindow::errorGuardShowsTextWithFullStop_data() {
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no full stop") << QStringLiteral("Unable to write to /x/data.ini")
                                  << QStringLiteral("Unable to write to /x/data.ini.");
    QTest::newRow("full stop kept") << QStringLiteral("Ошибка.") << QStringLiteral("Ошибка.");
    QTest::newRow("conversion error")
        << QStringLiteral("'abc' is not a valid floating point value")
        << QStringLiteral("'abc' is not a valid floating point value.");
}

// Guarded must catch what the callable throws, show its text once with a full stop at the end, and
// enable the window again. An exception that got through would end the test here.
void TestMainWindow::errorGuardShowsTextWithFullStop() {
    QFETCH(QString, thrown);
    QFETCH(QString, shown);
    TTestWindow w;
    w->setEnabled(false); // as during a long operation
    bool after = false;
    w->Guarded([&] {
        throw EAppError(thrown);
        after = true;
    });
    QVERIFY(!after);
    // Comparing the whole list also proves that a single error was shown.
    QCOMPARE(w.dialogs->Errors(), QStringList{shown});
    QVERIFY(w->isEnabled());

    // A standard exception is shown the same way.
    w->Guarded([] { throw std::runtime_error("boom"); });
    // Errors() still holds the text from the first call, so only the newest entry is compared.
    QCOMPARE(w.dialogs->Errors().constLast(), QStringLiteral("boom."));
}

// Stands in for the browser. QDesktopServices calls the handler by slot name through the
// meta-object, so the class needs Q_OBJECT and the name "open" must match the string given to
// setUrlHandler.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

void TestMainWindow::homePageLink() {
    TUrlRecorder recorder;
    // The handler is global to the process and takes every https address from here on until it is
    // unset at the end of the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    TTestWindow w;
    w->show();
    auto *link = w.Find<QLabel>(QStringLiteral("LHomePage"));
    // With an empty address the click must open nothing. The recorder is still empty afterwards,
    // so the later counts start from zero.
    w->SetHomePageUrl(QString());
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(recorder.opened.isEmpty());
    w->SetHomePageUrl(QStringLiteral("https://example.org/vedalir"));
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/vedalir"))});
    // The link is a control of its own, taken with Enter as well.
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(recorder.opened.size(), 2);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// The inner block destroys the first window, with its filled lists, before the second is built.
// Both use the same current directory, so the test notices lists carried over in memory as well as
// on disk.
void TestMainWindow::eachWindowStartsClean() {
    {
        TTestWindow first;
        first->FileGridModel().SetList(MakeFileList(QStringList{QStringLiteral("/a/1.mp3")}));
        first->CopyGridModel().SetList(MakeFileList(QStringList{QStringLiteral("/a/1.mp3")}));
    }
    TTestWindow second;
    QCOMPARE(second->FileGridModel().FileCount(), 0);
    QCOMPARE(second->CopyGridModel().TotalBytes(), 0);
}

namespace {

// Reads the option a cell is drawn with.
class TProbeDelegate : public TFileGridDelegate {
public:
    using TFileGridDelegate::initStyleOption;
};

// Builds the option by hand as a view would before it calls its delegate. initFrom() also sets the
// rectangle, to that of the whole viewport, so the cell's rectangle must be assigned after it. The
// cell has to be on screen, because visualRect() has no useful result for one that is not.
QStyleOptionViewItem CellOption(const QTableView &grid, const QModelIndex &index) {
    QStyleOptionViewItem option;
    option.initFrom(grid.viewport());
    option.widget = &grid;
    option.rect = grid.visualRect(index);
    return option;
}

// The control that has the focus, by the name of the control it belongs to.
QString FocusName() {
    // Climbs from the focused widget to the first ancestor with a name of the program's own. Focus
    // on a QTabWidget is really on its inner tab bar, which Qt names with the prefix "qt_", so the
    // climb gives "PC". With no focus at all the result is an empty string.
    const QWidget *focus = QApplication::focusWidget();
    while (focus &&
           (focus->objectName().isEmpty() || focus->objectName().startsWith(QStringLiteral("qt_"))))
        focus = focus->parentWidget();
    return focus ? focus->objectName() : QString();
}

} // namespace

// The name column takes the room the others leave, the number column fits the largest
// number, sizes stand right-aligned, and a cut name shows its full path as its tooltip.
void TestMainWindow::tablesUseTheirRoom() {
    TTestWindow w;
    w->resize(900, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto *grid = w.Find<QTableView>(QStringLiteral("FileGrid"));
    TFileListModel &model = w->FileGridModel();
    const QString longPath =
        QStringLiteral("/srv/music/") + QString(200, u'x') + QStringLiteral("/Track 01.mp3");
    QStringList paths;
    // 120 rows make the number column hold three digits. Row 2, which is model index 1, gets a
    // name far too long for its column, while the others are short enough to be shown whole.
    for (int row = 1; row <= 120; ++row)
        paths << (row == 2 ? longPath : QStringLiteral("/srv/a%1.mp3").arg(row));
    model.SetList(MakeFileList(paths, 1'500'000));
    w->AllFilesShow();
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LFileCount"))->text(), QStringLiteral("Файлов: 120"));
    // Column widths follow from resize and layout events, so those must be handled before any
    // width is read; the same holds after the second resize below.
    QApplication::processEvents();

    const auto *header = grid->horizontalHeader();
    // Equal lengths mean that the columns neither leave an empty strip at the right nor need a
    // horizontal scroll bar.
    QCOMPARE(header->length(), grid->viewport()->width());
    QVERIFY(grid->columnWidth(0) >=
            grid->fontMetrics().horizontalAdvance(QStringLiteral("120")) + 4);
    const int nameWidth = grid->columnWidth(1);
    w->resize(1200, 500);
    QApplication::processEvents();
    QCOMPARE(header->length(), grid->viewport()->width());
    QVERIFY(grid->columnWidth(1) > nameWidth);

    TProbeDelegate probe;
    QStyleOptionViewItem size = CellOption(*grid, model.index(0, ColSize));
    probe.initStyleOption(&size, model.index(0, ColSize));
    QVERIFY(size.displayAlignment & Qt::AlignRight);
    QStyleOptionViewItem name = CellOption(*grid, model.index(0, ColName));
    probe.initStyleOption(&name, model.index(0, ColName));
    QVERIFY(!(name.displayAlignment & Qt::AlignRight));
    // Eliding in the middle keeps both the start of the path and the file name at its end
    // readable.
    QCOMPARE(name.textElideMode, Qt::ElideMiddle);

    const auto *delegate = qobject_cast<TFileGridDelegate *>(grid->itemDelegate());
    QVERIFY(delegate);
    const QModelIndex cut = model.index(1, ColName);
    QCOMPARE(delegate->CellToolTip(CellOption(*grid, cut), cut), longPath);
    const QModelIndex whole = model.index(0, ColName);
    QVERIFY(delegate->CellToolTip(CellOption(*grid, whole), whole).isEmpty());
}

// The two files add up to 250 MB. Against the starting limit of 1000 that is a quarter, and
// against 500 a half. Multiplying the value instead of dividing the maximum keeps the check exact
// whatever maximum the bar uses.
void TestMainWindow::fillBarShowsTheShareOfTheLimit() {
    TTestWindow w;
    w->show();
    w->CopyGridModel().SetList(MakeFileList({{QStringLiteral("/srv/a.mp3"), 100'000'000},
                                             {QStringLiteral("/srv/b.mp3"), 150'000'000}}));
    auto *size = w.Find<QLineEdit>(QStringLiteral("NeedSize"));
    auto *bar = w.Find<QProgressBar>(QStringLiteral("FillBar"));
    w.Find<QTabWidget>(QStringLiteral("PC"))->setCurrentIndex(1);
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LFileCount"))->text(), QStringLiteral("Файлов: 2"));
    QCOMPARE(bar->value() * 4, bar->maximum());
    QVERIFY(bar->toolTip().contains(QStringLiteral("25%")));
    // The bar must follow the edited limit at once, with no change of page in between.
    size->setText(QStringLiteral("500"));
    QCOMPARE(bar->value() * 2, bar->maximum());
    size->setText(QString()); // no limit to measure against
    QCOMPARE(bar->value(), 0);
}

void TestMainWindow::tabReachesEveryControl_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    // Splits at single spaces, so each piece of a longer literal has to end with exactly one
    // space, or two names would run together.
    const auto names = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    const QStringList top = names("ST LDirIn ButDirIn LDirOut ButDirOut NeedSize ButList PC");
    QTest::newRow("full list") << 0 << top + names("FileGrid ButDel");
    QTest::newRow("copy list") << 1 << top + names("CopyGrid ButDel ButFilePlus");
    // ExtAll is not listed because it starts unchecked, and Tab stops only at the checked button
    // of an exclusive radio group.
    QTest::newRow("settings") << 2
                              << top + names("ExtInList ListExt CheckName CheckWinAmp "
                                             "CheckFill CheckFreeSpace CheckDevicePlaylist "
                                             "CheckFresh CheckBalance GenreContains "
                                             "GenreNotContains YearFrom YearTo MinLength "
                                             "MinRating PerArtist CheckBalanceByArtist "
                                             "CheckPreferRated CheckAlbums ComboConvertWhen "
                                             "ComboDeviceNames SpinMaxFilesPerFolder "
                                             "SpinMaxFolders SpinMaxNameLength ComboLanguage "
                                             "ButSaveOptions ButLoadOptions ButResetDefault "
                                             "ButDel");
    QTest::newRow("about") << 3 << top + names("Memo1 LHomePage");
}

// Tab goes through every control of the page in reading order and out of the tables;
// Shift+Tab goes back the same way.
void TestMainWindow::tabReachesEveryControl() {
    QFETCH(int, page);
    QFETCH(QStringList, order);
    TTestWindow w;
    w->show();
    // Only an active window has a focus widget; without this wait focusWidget() could be null when
    // the keys are sent.
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.Find<QTabWidget>(QStringLiteral("PC"))->setCurrentIndex(page);
    // The focus is set after the page, so that the walk starts from the same control whatever the
    // page change did to the focus.
    w.Find<QWidget>(QStringLiteral("ST"))->setFocus(Qt::TabFocusReason);
    QStringList forward{FocusName()};
    // As many steps as there are names lead once round and back to the start. The about page has
    // 10 names, so 11 are recorded, with "ST" both first and last.
    for (int step = 0; step < order.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << FocusName();
    }
    QCOMPARE(forward, order + QStringList{order.constFirst()});
    QStringList backward{FocusName()};
    for (int step = 0; step < order.size(); ++step) {
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the key is sent in that
        // form.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << FocusName();
    }
    // The walk back starts at "ST", where the forward one ended, jumps to the last control and
    // ends at "ST" again. For the about page that is ST, LHomePage, Memo1, PC and so on to ST.
    QStringList reversed(order.crbegin(), order.crend());
    reversed.prepend(order.constFirst());
    QCOMPARE(backward, reversed);
    QVERIFY(w.dialogs->History.isEmpty()); // leaving the fields unchanged asks nothing
}

// Supplies main(), which creates the QApplication before the test object, as widgets require. The
// .moc file has to be included because classes with Q_OBJECT are defined in this source file, and
// it must come after them.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
