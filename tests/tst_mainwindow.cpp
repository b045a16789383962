#include "lists/stringgrid.h"
#include "platform/errors.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>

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

private:
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestMainWindow::firstStartDefaults() {
    TTestWindow w;
    const QString cwd = QDir::currentPath();
    QCOMPARE(w->windowTitle(), QStringLiteral("Тобрикс"));
    QCOMPARE(w->State().ProgramDir, cwd);
    QCOMPARE(w->State().SourceDir, cwd + QStringLiteral("/In"));
    QCOMPARE(w->State().TargetDir, cwd + QStringLiteral("/Out"));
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
        QCOMPARE(grid->columnWidth(0), 29);
        QCOMPARE(grid->columnWidth(1), 381);
        QCOMPARE(grid->columnWidth(2), 67);
    }

    // Both tables cleared: header and one empty row; totals zero.
    for (TStringGrid *grid : {&w->FileGridModel(), &w->CopyGridModel()}) {
        QCOMPARE(grid->RowCount(), 2);
        QCOMPARE(grid->Cell(0, 0), QStringLiteral("№"));
        QCOMPARE(grid->Cell(1, 0), QStringLiteral("Имя"));
        QCOMPARE(grid->Cell(2, 0), QStringLiteral("Размер, Мб"));
        for (int column = 0; column < 3; ++column)
            QVERIFY(grid->Cell(column, 1).isEmpty());
    }
    QCOMPARE(w->State().FileCount, 0);
    QCOMPARE(w->State().FullListMB, 0.0);
    QCOMPARE(w->State().CopyListMB, 0.0);

    QVERIFY(w.Find<QPushButton>(QStringLiteral("ButList"))->isEnabled());
    QVERIFY(!w.Find<QPushButton>(QStringLiteral("ButTrelik"))->isEnabled());
    QVERIFY(!w.Find<QPushButton>(QStringLiteral("ButCopy"))->isEnabled());
    auto *pc = w.Find<QTabWidget>(QStringLiteral("PC"));
    QCOMPARE(pc->count(), 4);
    QCOMPARE(pc->currentIndex(), 0);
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
    QCOMPARE(w.Find<QLabel>(QStringLiteral("LTotalSize"))->text(),
             QStringLiteral("0,00").replace(u',', QLocale().decimalPoint()));
    QCOMPARE(w->size(), QSize(728, 485));
}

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
}

void TestMainWindow::totalsFollowThePage() {
    TTestWindow w;
    w->show();
    w->State().FullListMB = 12.345678;
    w->State().CopyListMB = 3.4567;
    auto *pc = w.Find<QTabWidget>(QStringLiteral("PC"));
    auto *total = w.Find<QLabel>(QStringLiteral("LTotalSize"));
    const QChar dp = QLocale().decimalPoint().front();
    pc->setCurrentIndex(1);
    QCOMPARE(total->text(), QStringLiteral("3,46").replace(u',', dp));
    pc->setCurrentIndex(3);
    QCOMPARE(total->text(), QStringLiteral("3,46").replace(u',', dp)); // unchanged while hidden
    pc->setCurrentIndex(0);
    QCOMPARE(total->text(), QStringLiteral("12,35").replace(u',', dp));
}

void TestMainWindow::aboutTexts() {
    TTestWindow w;
    const QString text = w.Find<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText();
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
    QCOMPARE(w.dialogs->Errors(), QStringList{shown});
    QVERIFY(w->isEnabled());

    // A standard exception is shown the same way.
    w->Guarded([] { throw std::runtime_error("boom"); });
    QCOMPARE(w.dialogs->Errors().constLast(), QStringLiteral("boom."));
}

class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

void TestMainWindow::homePageLink() {
    TUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    TTestWindow w;
    w->show();
    auto *link = w.Find<QLabel>(QStringLiteral("LHomePage"));
    w->SetHomePageUrl(QString());
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(recorder.opened.isEmpty());
    w->SetHomePageUrl(QStringLiteral("https://example.org/vedalir"));
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/vedalir"))});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestMainWindow::eachWindowStartsClean() {
    {
        TTestWindow first;
        first->State().FileCount = 7;
        first->State().CopyListMB = 3;
    }
    TTestWindow second;
    QCOMPARE(second->State().FileCount, 0);
    QCOMPARE(second->State().CopyListMB, 0.0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
