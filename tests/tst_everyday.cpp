// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a person uses it every day: its shape on a small or scaled screen, the keys
// and the focus, and the words it says. Runs on a screen of 1600 × 1000 pixels, once as it is
// and once with the toolkit's scale factor 2 (a second registration of this program).
#include "app/filelistmodel.h"
#include "app/showmyprogress.h"
#include "app/tree/selectedtreeview.h"
#include "app/tree/sourcetree.h"
#include "core/lists/formatmb.h"
#include "core/lists/glancesize.h"
#include "core/lists/stringgrid.h"
#include "core/settings/interfacelanguage.h"
#include "core/startup.h"
#include "core/writing/writer.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

// Drives the real main window through its named widgets and checks what it then shows, while three
// of the tests call a formatting function, the message builder or a dialog directly. Tests that
// need files put them in a temporary current directory, point the window's state at it and rebuild
// the source tree before clicking. The list, draw and copy steps depend on one another, so a test
// waits for the window to become idle after a step before it reads a model or clicks the next
// button. Dialogs are answered from queues filled beforehand, and what they asked or said is read
// back from their history.
Q_DECLARE_METATYPE(TInterfaceLanguage)

namespace {

const QString Mp3 = QStringLiteral(".mp3");

// Whether the focus ring shows on the widget: its highlight colour on the first columns of its
// middle row, where the ring runs along the left edge.
bool RingShown(QWidget *widget) {
    // The grab is measured in device pixels, so with scale factor 2 the five columns below cover
    // two and a half logical pixels. The middle row is taken from the image's height, not the
    // widget's, for the same reason.
    const QImage image = widget->grab().toImage();
    // The active colour group is named outright, so the comparison does not depend on the group
    // the palette currently stands in. The match below is exact: a blended or antialiased shade of
    // the highlight does not count.
    const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
    for (int x = 0; x < std::min(5, image.width()); ++x) {
        if (image.pixelColor(x, image.height() / 2) == highlight)
            return true;
    }
    return false;
}

// The text with "," as the locale's decimal separator.
QString Local(QString text) {
    // Under a locale with a point, "≈ 4,5 МБ" becomes "≈ 4.5 МБ". Every comma is replaced, so the
    // text must not hold one for another purpose.
    return text.replace(u',', QLocale().decimalPoint());
}

} // namespace

// One object serves the whole run, so whatever a test leaves in a member would reach the next one.
// The directory is the one member, and it is renewed around each data row.
class TestEveryday : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row, not once per function, so a row starts without the
    // files or the data.ini of the row before.
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    // This runs after the test function has returned, so a window local to it is already destroyed
    // and whatever it stored on closing was written while the directory still stood.
    void cleanup() { m_dir.reset(); }

    void windowKeepsItsShapeOnEveryPage_data();
    void windowKeepsItsShapeOnEveryPage();
    void smallStoredTreeWidthComesUpToLegible_data();
    void smallStoredTreeWidthComesUpToLegible();
    void folderFieldsStretch();

    void enterPressesTheFocusedButtonAndFocusGoesOn_data();
    void enterPressesTheFocusedButtonAndFocusGoesOn();
    void escapeClosesTheClosingMessage();
    void focusIsSeen_data();
    void focusIsSeen();

    void glanceSize_data();
    void glanceSize();
    void bothListsShowTheSameTotals();
    void settingsPageExplainsItsOptions();
    void playlistInsteadOfCopyDisablesTheCopyOptions();
    void missingSourceFolderIsSaid_data();
    void missingSourceFolderIsSaid();
    void missingRootComesBackWhenItsFolderIsMade();
    void progressTitleAndPercentStayReadable();
    void fullListMarkedStaleWhenExtensionsChange_data();
    void fullListMarkedStaleWhenExtensionsChange();
    void closingWordsInNumbers_data();
    void closingWordsInNumbers();
    void closingWordsOfARealRun();

private:
    // Without an argument this gives the folder itself, with no slash at the end, in the form the
    // tests compare with the window's SourceDir. It builds a path and makes nothing: the folder
    // appears with the first file made under it.
    QString Source(const QString &relative = QString()) const {
        return m_dir->FilePath(QStringLiteral("src")) +
               (relative.isEmpty() ? QString() : u'/' + relative);
    }
    // A shown, active window whose source folder holds three files of 1.5 MB.
    void ShowWithSource(TTestWindow &w) {
        // Totals elsewhere rest on these numbers: 3 files × 1,500,000 bytes = 4,500,000 bytes,
        // checked as 4.5 MB, and a file count of 3. The third file lies in a subfolder, so that
        // count also shows that the scan goes down the tree.
        for (const char *name : {"a.mp3", "b.mp3", "sub/c.mp3"})
            QVERIFY(MakeFile(Source(QString::fromLatin1(name)), 1'500'000));
        // The state must be set first, because the tree is built from the folder it names.
        w->State().SourceDir = Source();
        w->BuildSourceTree();
        w->show();
        w->activateWindow();
        // Being exposed is not enough here: a widget gets the keyboard focus only in an active
        // window, and tests that use this helper go on to check the focus.
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    }

    // Set between init and cleanup. Source() dereferences it, so it can be called from a running
    // test but not from a _data function, which runs outside that pair.
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestEveryday::windowKeepsItsShapeOnEveryPage_data() {
    QTest::addColumn<TInterfaceLanguage>("language");
    QTest::newRow("Russian") << TInterfaceLanguage::Russian;
    QTest::newRow("English") << TInterfaceLanguage::English;
}

void TestEveryday::windowKeepsItsShapeOnEveryPage() {
    QFETCH(TInterfaceLanguage, language);
    // The language goes in before the window is built, so that the widths measured below are those
    // of its words.
    InstallInterfaceLanguage(language);
    // Restores Russian even when a failed check returns early, since other tests compare Russian
    // text. The guard is declared before the window, so the window is destroyed first and does not
    // live through the switch.
    const auto russianAgain =
        qScopeGuard([] { InstallInterfaceLanguage(TInterfaceLanguage::Russian); });
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // Measured in logical units: the screen of 1600 × 1000 pixels counts as 800 × 500 when the
    // scale factor is 2, and there the fit is tightest.
    const QRect area = w->screen()->availableGeometry();
    // The size before a page is changed. The checks below compare with this one size, not with the
    // page before, so a slow creep over several pages shows as well.
    const QSize first = w->size();
    auto *pages = w.Find<QTabWidget>(QStringLiteral("PC"));
    auto *copyGrid = w.Find<QTableView>(QStringLiteral("CopyGrid"));
    // Twice round, as a user goes back and forth.
    for (int round = 0; round < 2; ++round) {
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            // A page change only posts its layout requests. Running the layout and delivering the
            // posted events here makes the sizes below those of the new page, not leftovers from
            // the last one.
            w->layout()->activate();
            QCoreApplication::sendPostedEvents();
            const QByteArray where = "page " + QByteArray::number(page) + ", area " +
                                     QByteArray::number(area.width()) + "x" +
                                     QByteArray::number(area.height());
            QVERIFY2(w->size() == first, where);
            QVERIFY2(w->minimumSizeHint().width() <= area.width(), where);
            QVERIFY2(area.contains(w->frameGeometry()), where);
            QVERIFY2(w->PanelLeftWidth() >= w->LegibleTreeWidth(), where);
            // Every control shown is in the window, or in a scroll area that is.
            const QRect inside = w->rect();
            for (QWidget *control : w->findChildren<QWidget *>()) {
                // Visibility is asked relative to the window, which leaves out controls on the
                // other pages. Widgets that take no focus, such as plain labels and containers,
                // are passed over too.
                if (!control->isVisibleTo(w.form.get()) || control->focusPolicy() == Qt::NoFocus)
                    continue;
                QWidget *shown = control;
                // The walk goes on to the top, so with nested scroll areas the outermost one is
                // judged in place of the control. A control scrolled out of sight therefore passes
                // as long as its area lies in the window. Lists and trees are no QScrollArea and
                // do not count as one here.
                for (QWidget *up = control->parentWidget(); up && up != w.form.get();
                     up = up->parentWidget()) {
                    if (qobject_cast<QScrollArea *>(up))
                        shown = up;
                }
                // Mapped into the window's own coordinates, the same ones that its rect() uses, so
                // the frame and the position on the screen play no part.
                const QRect at(shown->mapTo(w.form.get(), QPoint(0, 0)), shown->size());
                QVERIFY2(inside.contains(at),
                         qPrintable(control->objectName() + u' ' + QString::fromLatin1(where)));
            }
        }
        // The settings page scrolls, if at all, only up and down.
        pages->setCurrentIndex(2);
        auto *tools = w.Find<QScrollArea>(QStringLiteral("ToolsScroll"));
        // The scroll bar's range may settle only after more events, hence the check that retries.
        // A maximum of 0 means that there is nowhere to scroll sideways.
        QTRY_COMPARE(tools->horizontalScrollBar()->maximum(), 0);
        // The size column of a list stays in sight.
        pages->setCurrentIndex(1);
        QHeaderView *header = copyGrid->horizontalHeader();
        // The right edge of the third column against the visible width: a column that starts at
        // 300 and is 80 wide needs a viewport of at least 380.
        QVERIFY(header->sectionViewportPosition(2) + header->sectionSize(2) <=
                copyGrid->viewport()->width());
    }
}

void TestEveryday::smallStoredTreeWidthComesUpToLegible_data() {
    QTest::addColumn<int>("stored");
    QTest::newRow("a tree squeezed by a wider page") << 70;
    QTest::newRow("none at all") << 0;
}

void TestEveryday::smallStoredTreeWidthComesUpToLegible() {
    QFETCH(int, stored);
    // The file has to be complete and closed before the window is built, because the stored width
    // is taken up from it at the start. A later write would test nothing.
    QFile ini(m_dir->FilePath(QStringLiteral("data.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[PanelSize]\nWidth=" + QByteArray::number(stored) + "\n");
    ini.close();
    int legible = 0;
    {
        // The inner block ends the window's life before the file is read back, since the width is
        // stored on closing. The legible width is kept outside the block to outlive it.
        TTestWindow w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        legible = w->LegibleTreeWidth();
        // Room for a folder's name beside its marks, at the least.
        QVERIFY(legible >= 10 * w.Find<QTreeView>(QStringLiteral("ST"))
                                    ->fontMetrics()
                                    .horizontalAdvance(QLatin1Char('x')));
        QVERIFY(w->PanelLeftWidth() >= legible);
        // The settings page asks for the most room on the right, so the tree's width is checked
        // again once that page is open.
        w.Find<QTabWidget>(QStringLiteral("PC"))->setCurrentIndex(2);
        QVERIFY(w->PanelLeftWidth() >= legible);
    }
    // And so the width stored on closing.
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(ini.readAll());
    // The search for the width starts at its section, so a "Width=" in an earlier section is not
    // taken for it. From "[PanelSize]" followed by "Width=240" it captures 240.
    const qsizetype at = saved.indexOf(QStringLiteral("[PanelSize]"));
    QVERIFY(at >= 0);
    const QRegularExpressionMatch width =
        QRegularExpression(QStringLiteral("Width=(\\d+)")).match(saved, at);
    QVERIFY(width.hasMatch());
    QVERIFY(width.captured(1).toInt() >= legible);
}

void TestEveryday::folderFieldsStretch() {
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const QRect area = w->screen()->availableGeometry();
    // From a small window to one as wide as the screen allows.
    w->resize(w->minimumSizeHint().width(), w->height());
    // Without this the widths read next could still be those from before the resize.
    w->layout()->activate();
    auto *dirIn = w.Find<QLineEdit>(QStringLiteral("LDirIn"));
    auto *dirOut = w.Find<QLineEdit>(QStringLiteral("LDirOut"));
    auto *right = w.Find<QWidget>(QStringLiteral("PanelRight"));
    const int narrowPanel = right->width();
    const int narrowField = dirIn->width();
    // resize() sets the size without the frame, so the frame's share is taken off: with 2 units of
    // frame on an area of 1600 the window itself gets 1598.
    w->resize(area.width() - (w->frameGeometry().width() - w->width()), w->height());
    w->layout()->activate();
    const int grown = right->width() - narrowPanel;
    // Guards the check that follows: with no growth the panel would ask for a gain of 0, and a
    // field of fixed width would pass. With a growth of 400 the field must gain at least 300.
    QVERIFY(grown > 50);
    // The fields take the room that the right panel gains.
    QVERIFY2(dirIn->width() - narrowField >= grown * 3 / 4,
             qPrintable(QStringLiteral("%1 -> %2 in a panel %3 wider")
                            .arg(narrowField)
                            .arg(dirIn->width())
                            .arg(grown)));
    QCOMPARE(dirOut->width(), dirIn->width());
}

void TestEveryday::enterPressesTheFocusedButtonAndFocusGoesOn_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestEveryday::enterPressesTheFocusedButtonAndFocusGoesOn() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    TTestWindow w;
    ShowWithSource(w);
    // Focus is set first because the test follows where it goes afterwards. The key is sent to the
    // button itself, and the press starts work that may still be running when this returns.
    const auto press = [&](const QString &name) {
        auto *button = w.Find<QPushButton>(name);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    };
    auto *draw = w.Find<QPushButton>(QStringLiteral("ButTrelik"));
    auto *copy = w.Find<QPushButton>(QStringLiteral("ButCopy"));

    press(QStringLiteral("ButList"));
    // The list must be finished before its count is read, and before the next button is pressed,
    // which works from that list.
    QVERIFY(w.WaitIdle());
    QCOMPARE(w->FileGridModel().FileCount(), 3);
    // The next step's button has the focus.
    QCOMPARE(w->focusWidget(), draw);

    press(QStringLiteral("ButTrelik"));
    QVERIFY(w.WaitIdle());
    QCOMPARE(w->CopyGridModel().FileCount(), 3);
    QCOMPARE(w->focusWidget(), copy);

    // A disabled button takes no Enter; a check box is no button to press.
    auto *checkName = w.Find<QCheckBox>(QStringLiteral("CheckName"));
    // The check box lies on the settings page, and a widget on a hidden page would not receive the
    // focus.
    w.Find<QTabWidget>(QStringLiteral("PC"))->setCurrentIndex(2);
    const bool numbered = checkName->isChecked();
    checkName->setFocus(Qt::TabFocusReason);
    QTest::keyClick(checkName, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(checkName->isChecked(), numbered);
    // The history covers the whole test, so neither the two button presses nor the key on the
    // check box may have opened a dialog.
    QVERIFY(w.dialogs->History.isEmpty());
}

void TestEveryday::escapeClosesTheClosingMessage() {
    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    bool closedByEscape = false;
    // The message below blocks in an event loop of its own, so the key press has to be queued
    // beforehand and runs inside that loop.
    QTimer::singleShot(0, &parent, [&closedByEscape] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Escape);
        closedByEscape = !box->isVisible();
        // If Escape had no effect, the box is closed here anyway, so that the test fails at its
        // last check and does not hang.
        if (!closedByEscape)
            box->done(0);
    });
    TQtDialogs dialogs;
    // False means that the action button was not chosen: Escape must not count as a wish to open
    // the folder.
    QVERIFY(!dialogs.ShowMessageWithAction(&parent, QStringLiteral("Готово"),
                                           QStringLiteral("Открыть папку")));
    QVERIFY(closedByEscape);
}

void TestEveryday::focusIsSeen_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("the folder tree") << QStringLiteral("ST");
    QTest::newRow("a command button") << QStringLiteral("ButList");
    QTest::newRow("a list") << QStringLiteral("FileGrid");
}

void TestEveryday::focusIsSeen() {
    QFETCH(QString, name);
    TTestWindow w;
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    auto *widget = w.Find<QWidget>(name);
    // A second widget in the same window holds the focus for the two checks without a ring.
    auto *elsewhere = w.Find<QWidget>(QStringLiteral("NeedSize"));
    elsewhere->setFocus(Qt::TabFocusReason);
    // This first look rules out a false success: a widget that shows the highlight colour at its
    // edge even without focus fails here.
    QVERIFY(!RingShown(widget));
    widget->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(widget->hasFocus());
    QVERIFY(RingShown(widget));
    elsewhere->setFocus(Qt::TabFocusReason);
    QVERIFY(!RingShown(widget));
}

void TestEveryday::glanceSize_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("glance");
    // Nothing gives an empty text, not "< 1 МБ".
    QTest::newRow("nothing") << qint64(0) << QString();
    QTest::newRow("below a megabyte") << qint64(999'999) << QStringLiteral("< 1 МБ");
    // A megabyte is 1,000,000 bytes here, while the steps above it are 1024: 699,640 MB / 1024 =
    // 683.2, shown as 683 ГБ, and 5,000,000 MB / 1024 / 1024 = 4.77, shown as 4,8 ТБ.
    QTest::newRow("one megabyte") << qint64(1'000'000) << Local(QStringLiteral("≈ 1,0 МБ"));
    QTest::newRow("a stick's worth") << qint64(512'400'000) << QStringLiteral("≈ 512 МБ");
    // The unit is chosen after rounding: 1023.4 rounds to 1023 and stays in megabytes, while
    // 1023.6 in the next row rounds to 1024 and becomes 1,0 ГБ.
    QTest::newRow("just below a gigabyte") << qint64(1'023'400'000) << QStringLiteral("≈ 1023 МБ");
    QTest::newRow("rounds up to a gigabyte")
        << qint64(1'023'600'000) << Local(QStringLiteral("≈ 1,0 ГБ"));
    QTest::newRow("a collection") << qint64(699'640'000'000) << QStringLiteral("≈ 683 ГБ");
    QTest::newRow("terabytes") << qint64(5'000'000'000'000) << Local(QStringLiteral("≈ 4,8 ТБ"));
    // No unit follows the terabyte, so the number simply grows past 1024: 1,200,000,000 MB /
    // 1,048,576 = 1144.4.
    QTest::newRow("more than the largest unit counts")
        << qint64(1'200'000'000'000'000) << QStringLiteral("≈ 1144 ТБ");
}

void TestEveryday::glanceSize() {
    QFETCH(qint64, bytes);
    QFETCH(QString, glance);
    QCOMPARE(GlanceSize(bytes), glance);
    QCOMPARE(ExactBytesText(bytes), QLocale().toString(bytes) + QStringLiteral(" байт"));
}

void TestEveryday::bothListsShowTheSameTotals() {
    TTestWindow w;
    ShowWithSource(w);
    w.Find<QPushButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    w.Find<QPushButton>(QStringLiteral("ButTrelik"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(w->CopyGridModel().FileCount(), 3);
    auto *pages = w.Find<QTabWidget>(QStringLiteral("PC"));
    auto *total = w.Find<QLabel>(QStringLiteral("LTotalSize"));
    auto *glance = w.Find<QLabel>(QStringLiteral("LTotalGlance"));
    QStringList shown[2];
    // The same labels serve both pages, so their texts are copied while each page is open and
    // compared afterwards. The page number doubles as the index into the array.
    for (int page : {0, 1}) {
        pages->setCurrentIndex(page);
        QVERIFY(glance->isVisible());
        shown[page] = {total->text(), glance->text(), total->toolTip(), glance->toolTip()};
    }
    QCOMPARE(shown[1], shown[0]);
    // The FormatMB text stays; the glance and the exact sum stand beside it.
    QCOMPARE(shown[0], (QStringList{FormatMB(4.5), Local(QStringLiteral("≈ 4,5 МБ")),
                                    ExactBytesText(4'500'000), ExactBytesText(4'500'000)}));
    // Not on the pages without a list.
    pages->setCurrentIndex(2);
    QVERIFY(!glance->isVisible());
}

void TestEveryday::settingsPageExplainsItsOptions() {
    TTestWindow w;
    // The window is not shown in this test. Visibility is asked relative to the page, which tells
    // whether a control would appear once the page does.
    QWidget *page = w.Find<QTabWidget>(QStringLiteral("PC"))->widget(2);
    // Names are gathered first, so one failure lists all the controls without a tip, not just the
    // first.
    QStringList withoutTip;
    for (QWidget *control : page->findChildren<QWidget *>()) {
        // The parts of a control (a list's hidden headers and corner) are no options.
        if (!control->isVisibleTo(page) || qobject_cast<QHeaderView *>(control))
            continue;
        const bool option =
            qobject_cast<QAbstractButton *>(control) || qobject_cast<QAbstractSpinBox *>(control) ||
            qobject_cast<QComboBox *>(control) || qobject_cast<QAbstractItemView *>(control);
        if (option && control->toolTip().isEmpty())
            withoutTip << control->objectName();
    }
    QVERIFY2(withoutTip.isEmpty(), qPrintable(withoutTip.join(u' ')));
}

void TestEveryday::playlistInsteadOfCopyDisablesTheCopyOptions() {
    TTestWindow w;
    auto *playlist = w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"));
    QList<QCheckBox *> copyOptions{w.Find<QCheckBox>(QStringLiteral("CheckName")),
                                   w.Find<QCheckBox>(QStringLiteral("CheckDevicePlaylist"))};
    QStringList ownTips;
    for (QCheckBox *box : copyOptions) {
        QVERIFY(box->isEnabled());
        // Kept to show later that the original tips come back word for word.
        ownTips << box->toolTip();
    }
    const bool numbered = copyOptions[0]->isChecked();
    // The second round catches a tip that is not put back cleanly, such as a reason that stays or
    // is added twice.
    for (int round = 0; round < 2; ++round) {
        playlist->setChecked(true);
        for (QCheckBox *box : copyOptions) {
            QVERIFY(!box->isEnabled());
            QVERIFY(box->toolTip().contains(QStringLiteral("Не действует")));
            // The tip has to name the option that is in the way, by the very words on its check
            // box.
            QVERIFY(box->toolTip().contains(playlist->text()));
        }
        // Its setting stays as the user left it.
        QCOMPARE(copyOptions[0]->isChecked(), numbered);
        playlist->setChecked(false);
        for (qsizetype i = 0; i < copyOptions.size(); ++i) {
            QVERIFY(copyOptions[i]->isEnabled());
            QCOMPARE(copyOptions[i]->toolTip(), ownTips[i]);
        }
    }
}

void TestEveryday::missingSourceFolderIsSaid_data() {
    QTest::addColumn<bool>("choose");
    QTest::newRow("the offer declined") << false;
    QTest::newRow("another folder chosen") << true;
}

void TestEveryday::missingSourceFolderIsSaid() {
    QFETCH(bool, choose);
    QVERIFY(MakeFile(Source(QStringLiteral("a.mp3")), 1000));
    // The first start names a folder "In" beside the program, which is not there.
    TTestWindow w;
    // Taken from the window's own state and not spelled out, so the checks below follow whatever
    // folder it starts with.
    const QString missing = w->State().SourceDir;
    QVERIFY(!QFileInfo::exists(missing));
    auto *dirIn = w.Find<QLineEdit>(QStringLiteral("LDirIn"));
    QVERIFY(dirIn->toolTip().contains(QStringLiteral("не существует")));
    // The tree's root says it too: greyed, with nothing to expand.
    const QAbstractItemModel *tree = w.Find<QTreeView>(QStringLiteral("ST"))->model();
    QCOMPARE(tree->index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Папка не существует"));
    QCOMPARE(tree->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
             QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(!tree->hasChildren(tree->index(0, 0)));

    // The answer is queued before the click, because the question comes up during it. A folder is
    // queued only for the row in which the offer is accepted.
    w.dialogs->ConfirmAnswers.enqueue(choose);
    if (choose)
        w.dialogs->FolderAnswers.enqueue(Source());
    w.Find<QPushButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(w.dialogs->Questions().size(), 1);
    const QString question = w.dialogs->Questions().constFirst();
    QVERIFY2(question.contains(QDir::toNativeSeparators(missing)), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("не существует")), qPrintable(question));
    // In both rows no list has come of this click, even when a folder was chosen, so the next step
    // stays closed.
    QVERIFY(!w.Find<QPushButton>(QStringLiteral("ButTrelik"))->isEnabled());
    if (choose) {
        QCOMPARE(w->State().SourceDir, Source());
        QVERIFY(dirIn->toolTip().isEmpty());
        // An invalid value means that the root carries no mark whatever, which is stricter than an
        // empty tip.
        QVERIFY(!tree->index(0, 0).data(Qt::ToolTipRole).isValid());
        QVERIFY(!tree->index(0, 0).data(Qt::ForegroundRole).isValid());
        // The folder chosen is listed by the next click.
        w.Find<QPushButton>(QStringLiteral("ButList"))->click();
        QVERIFY(w.WaitIdle());
        QCOMPARE(w->FileGridModel().FileCount(), 1);
    } else {
        QCOMPARE(w->State().SourceDir, missing);
        QVERIFY(w->FileGridModel().ShowsNoFilesFound());
    }
}

void TestEveryday::missingRootComesBackWhenItsFolderIsMade() {
    TTestWindow w;
    w->State().SourceDir = Source();
    // The folder does not exist yet at this point, so the tree starts with the marked root.
    w->BuildSourceTree();
    auto *tree = w.Find<TSelectableTree>(QStringLiteral("ST"));
    const QAbstractItemModel *model = tree->model();
    QVERIFY(model->index(0, 0).data(Qt::ToolTipRole).isValid());
    QVERIFY(!model->hasChildren(model->index(0, 0)));

    QVERIFY(MakeFile(Source(QStringLiteral("sub/a.mp3")), 1000));
    // The refresh works on the model already in the view. The index is asked for anew in each
    // check, as a stored one might not survive the change.
    RefreshSourceTree(*tree);
    QVERIFY(!model->index(0, 0).data(Qt::ToolTipRole).isValid());
    QVERIFY(!model->index(0, 0).data(Qt::ForegroundRole).isValid());
    // One row for the folder "sub", which was made together with the file inside it.
    QCOMPARE(model->rowCount(model->index(0, 0)), 1);

    // Gone again: its nodes stay, greyed.
    QVERIFY(QDir(Source()).removeRecursively());
    RefreshSourceTree(*tree);
    QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Папка не существует"));
    QCOMPARE(model->rowCount(model->index(0, 0)), 1);
}

void TestEveryday::progressTitleAndPercentStayReadable() {
    TTestWindow w;
    ShowWithSource(w);
    // The progress window is at hand before a scan starts, so the signals can be connected in time
    // to see the whole run.
    TFShowMyProgress &progress = w->ProgressWindow();
    QString title;
    bool percentBesideTheBar = false;
    // Seen while the scan runs, whatever its speed: at its last progress step.
    connect(&w->ProgressWindow(), &QWidget::windowTitleChanged, &progress,
            [&](const QString &now) { title = now; });
    // The bar and its label are read at the moment the operation ends, and the outcome is kept in
    // a flag for the checks after the wait.
    connect(w.form.get(), &TForm1::OperationEnded, &progress, [&] {
        auto *bar = progress.findChild<QProgressBar *>(QStringLiteral("Progress"));
        auto *percent = progress.findChild<QLabel *>(QStringLiteral("LPercent"));
        percentBesideTheBar = bar && percent && !bar->isTextVisible() &&
                              percent->text() == bar->text() && !bar->text().isEmpty();
    });
    w.Find<QPushButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    QVERIFY(!title.isEmpty());
    QVERIFY(percentBesideTheBar);
    // The whole title fits the window beside a window manager's buttons, in a bold title font.
    QFont titleFont = progress.font();
    titleFont.setBold(true);
    QVERIFY(progress.width() >= QFontMetrics(titleFont).horizontalAdvance(title) + 100);
    auto *operation = progress.findChild<QLabel *>(QStringLiteral("LOperation"));
    QVERIFY(operation);
    QCOMPARE(operation->text(), title);
}

void TestEveryday::fullListMarkedStaleWhenExtensionsChange_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("all extensions") << QStringLiteral("all");
    QTest::newRow("an extension edited") << QStringLiteral("edit");
    QTest::newRow("the defaults back") << QStringLiteral("reset");
}

void TestEveryday::fullListMarkedStaleWhenExtensionsChange() {
    QFETCH(QString, change);
    TTestWindow w;
    ShowWithSource(w);
    auto *stale = w.Find<QLabel>(QStringLiteral("LListStale"));
    QVERIFY(!stale->isVisible());
    // Nothing to mark while there is no list.
    w.Find<QRadioButton>(QStringLiteral("ExtAll"))->setChecked(true);
    // Back to the listed extensions, so that the rows other than "reset" make their list under
    // them.
    w.Find<QRadioButton>(QStringLiteral("ExtInList"))->setChecked(true);
    QVERIFY(!stale->isVisible());

    // A list made under every extension, to be reset to the defaults' list.
    if (change == QStringLiteral("reset"))
        w.Find<QRadioButton>(QStringLiteral("ExtAll"))->setChecked(true);
    w.Find<QPushButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(w->FileGridModel().FileCount(), 3);
    QVERIFY(!stale->isVisible());
    if (change == QStringLiteral("all")) {
        w.Find<QRadioButton>(QStringLiteral("ExtAll"))->setChecked(true);
    } else if (change == QStringLiteral("edit")) {
        // Changes the first extension in the list. The files found earlier stay in the file list,
        // which is what makes it stale.
        w->ListExtModel().SetCell(0, 0, QStringLiteral(".ogg"));
    } else {
        // Going back to the defaults asks first, so the yes has to be waiting.
        w.dialogs->ConfirmAnswers.enqueue(true);
        w.Find<QPushButton>(QStringLiteral("ButResetDefault"))->click();
    }
    // The mark belongs to the first page, and isVisible() is false for a label on a page that is
    // not open.
    w.Find<QTabWidget>(QStringLiteral("PC"))->setCurrentIndex(0);
    QVERIFY(stale->isVisible());
    // A new scan lists under the extensions of now.
    w.Find<QPushButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    QVERIFY(!stale->isVisible());
}

void TestEveryday::closingWordsInNumbers_data() {
    QTest::addColumn<int>("copied");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("renamed");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("failed");
    QTest::addColumn<qint64>("free"); // -1: not known
    QTest::addColumn<QStringList>("lines");
    // The first arg() fills the lowest placeholder, %1, with the count, and the second fills %2
    // with the size, so their order matters.
    const QString copiedLine = QStringLiteral("Скопировано файлов: %1 (%2 МБ)");
    const QString freeLine = QStringLiteral("Свободно в конечной папке: %1 МБ");
    QTest::newRow("all copied") << 3 << qint64(4'500'000) << 0 << 0 << 0 << qint64(12'340'000)
                                << QStringList{copiedLine.arg(3).arg(FormatMB(4.5)),
                                               freeLine.arg(FormatMB(12.34))};
    // Free space of 0 is a known value and gets its line. Only -1, in the next row, leaves the
    // line out.
    QTest::newRow("some skipped") << 1 << qint64(2'000'000) << 0 << 2 << 0 << qint64(0)
                                  << QStringList{copiedLine.arg(1).arg(FormatMB(2)),
                                                 QStringLiteral(
                                                     "Пропущено (файл с таким именем уже есть): 2"),
                                                 freeLine.arg(FormatMB(0))};
    QTest::newRow("some renamed for the device")
        << 4 << qint64(1'000'000) << 2 << 0 << 0 << qint64(-1)
        << QStringList{
               copiedLine.arg(4).arg(FormatMB(1)),
               QStringLiteral("Из них с именем, изменённым для файловой системы устройства: 2")};
    QTest::newRow("nothing copied, one failed")
        << 0 << qint64(0) << 0 << 0 << 1 << qint64(500'000'000)
        << QStringList{copiedLine.arg(0).arg(FormatMB(0)),
                       QStringLiteral("Не скопировано из-за ошибок: 1"),
                       QStringLiteral("/src/a.mp3: нет места"), freeLine.arg(FormatMB(500))};
}

void TestEveryday::closingWordsInNumbers() {
    QFETCH(int, copied);
    QFETCH(qint64, bytes);
    QFETCH(int, renamed);
    QFETCH(int, skipped);
    QFETCH(int, failed);
    QFETCH(qint64, free);
    QFETCH(QStringList, lines);
    TCopyRunResult result;
    result.Copied = copied;
    result.CopiedBytes = bytes;
    result.Renamed = renamed;
    result.Skipped = skipped;
    result.Failed = failed;
    if (failed != 0)
        result.FailureLines << QStringLiteral("/src/a.mp3: нет места");
    // For -1 the field keeps its unset state, which is how the message learns that the free space
    // is not known.
    if (free >= 0)
        result.FreeBytes = free;
    // The expected text is "Готово", an empty line, then the row's lines in their order, with no
    // line break at the end.
    QCOMPARE(CopyClosingMessage(result),
             (QStringList{QStringLiteral("Готово"), QString()} + lines).join(u'\n'));
}

void TestEveryday::closingWordsOfARealRun() {
    TTestWindow w;
    ShowWithSource(w);
    const QString target = m_dir->FilePath(QStringLiteral("out"));
    // The target folder exists before the copy starts, so the run meets no question about it.
    QVERIFY(MakeDir(target));
    w->State().TargetDir = target;
    w.Find<QPushButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    w.Find<QPushButton>(QStringLiteral("ButTrelik"))->click();
    QVERIFY(w.WaitIdle());
    w.Find<QPushButton>(QStringLiteral("ButCopy"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(w.dialogs->Messages().size(), 1);
    const QStringList lines = w.dialogs->Messages().constFirst().split(u'\n');
    // Four lines: "Готово", the empty one, the files copied and the free space. A skipped, renamed
    // or failed file would add another.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[2], QStringLiteral("Скопировано файлов: 3 (%1 МБ)").arg(FormatMB(4.5)));
    // The amount depends on the disk that the test runs on, so only the words before it are
    // compared.
    QVERIFY2(lines[3].startsWith(QStringLiteral("Свободно в конечной папке: ")),
             qPrintable(lines[3]));
}

int main(int argc, char *argv[]) {
    // A screen of 1600 × 1000 pixels, as a small laptop's.
    QTemporaryDir config;
    // The temporary directory is declared before the application, so the file outlives it.
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1600, "height": 1000,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing writes out what is buffered, so the platform plugin finds the whole file when the
    // application starts.
    file.close();
    // This has to be set before QApplication is constructed, because the platform plugin is chosen
    // and reads its configuration there.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestEveryday test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_everyday.moc"
