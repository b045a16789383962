// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/stringgrid.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

const QString AddRow = QStringLiteral("<...>");
const QString Mp3 = QStringLiteral(".mp3");
const QString Ogg = QStringLiteral(".ogg");

QStringList Rows(const TStringGrid &list) {
    QStringList rows;
    for (int row = 0; row < list.RowCount(); ++row)
        rows << list.Cell(0, row);
    return rows;
}

void SetRows(TStringGrid &list, const QStringList &rows) {
    list.SetRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        list.SetCell(0, row, rows[row]);
}

} // namespace

// The extension list on the settings page, driven through the real window with the mouse and
// the keyboard.
class TestExtList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsEditingTheFirstRow();
    void moveOntoAddRow_data();
    void moveOntoAddRow();
    void typeThenDeleteCharacters();
    void emptyingFirstOfTwoRowsKeepsIt();
    void moveOntoAddRowTwice();
    void doubleClickOnAddRow();
    void deleteRowAboveAddRow_data();
    void deleteRowAboveAddRow();
    void programFillingIsNoEdit();
    void resetDefaults();

private:
    TStringGrid &List() const { return (*m_w)->ListExtModel(); }
    QTableView *View() const { return m_w->Find<QTableView>(QStringLiteral("ListExt")); }
    int CurrentRow() const { return View()->currentIndex().row(); }
    // The editor that the current cell shows.
    QLineEdit *Editor() const {
        return qobject_cast<QLineEdit *>(View()->indexWidget(View()->currentIndex()));
    }
    void Click(int row) const {
        QTableView *view = View();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(List().index(row, 0)).center());
    }
    // Types into whatever has the keyboard focus, as the user does.
    static void Type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Checks that the current cell shows its editor, with the cell's text, and has the focus.
    void VerifyEditing(int row) const;

    std::unique_ptr<TTempCurrentDir> m_dir;
    std::unique_ptr<TTestWindow> m_w;
};

void TestExtList::init() {
    m_dir = std::make_unique<TTempCurrentDir>();
    m_w = std::make_unique<TTestWindow>();
    (*m_w)->show();
    QVERIFY(QTest::qWaitForWindowActive(m_w->form.get()));
    m_w->Find<QTabWidget>(QStringLiteral("PC"))->setCurrentIndex(2);
    View()->setFocus();
}

void TestExtList::cleanup() {
    m_w.reset();
    m_dir.reset();
}

void TestExtList::VerifyEditing(int row) const {
    QCOMPARE(CurrentRow(), row);
    QLineEdit *editor = Editor();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), List().Cell(0, row));
    QCOMPARE(QApplication::focusWidget(), editor);
}

void TestExtList::startsEditingTheFirstRow() {
    QCOMPARE(Rows(List()), (QStringList{Mp3, AddRow}));
    VerifyEditing(0);
    // Enter and Escape leave the editor open.
    Key(Qt::Key_Return);
    VerifyEditing(0);
    Key(Qt::Key_Escape);
    VerifyEditing(0);
    // Moving between entries adds nothing.
    Key(Qt::Key_Up);
    Click(0);
    QCOMPARE(Rows(List()), (QStringList{Mp3, AddRow}));
    VerifyEditing(0);
}

void TestExtList::moveOntoAddRow_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << QStringLiteral("mouse");
    QTest::newRow("keyboard") << QStringLiteral("keyboard");
    QTest::newRow("view's own move") << QStringLiteral("view");
}

void TestExtList::moveOntoAddRow() {
    QFETCH(QString, how);
    if (how == QStringLiteral("mouse"))
        Click(1);
    else if (how == QStringLiteral("keyboard"))
        Key(Qt::Key_Down);
    else
        View()->setCurrentIndex(List().index(1, 0));

    QCOMPARE(Rows(List()), (QStringList{QString(), Mp3, AddRow}));
    VerifyEditing(0);
}

void TestExtList::typeThenDeleteCharacters() {
    Click(1);
    Type(Ogg);
    // The text lands in the list as typed.
    QCOMPARE(Rows(List()), (QStringList{Ogg, Mp3, AddRow}));
    VerifyEditing(0);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Backspace);
    QCOMPARE(Rows(List()), (QStringList{QStringLiteral("."), Mp3, AddRow}));
    Key(Qt::Key_Backspace);
    QCOMPARE(Rows(List()), (QStringList{Mp3, AddRow}));
    VerifyEditing(0);
    // The editor goes on taking the typing, now for ".mp3".
    Key(Qt::Key_End);
    Type(QStringLiteral("x"));
    QCOMPARE(Rows(List()), (QStringList{QStringLiteral(".mp3x"), AddRow}));
}

void TestExtList::emptyingFirstOfTwoRowsKeepsIt() {
    VerifyEditing(0);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(Rows(List()), (QStringList{QString(), AddRow}));
    VerifyEditing(0);
}

void TestExtList::moveOntoAddRowTwice() {
    Click(1);
    Click(2);
    QCOMPARE(Rows(List()), (QStringList{QString(), QString(), Mp3, AddRow}));
    VerifyEditing(0);
}

void TestExtList::doubleClickOnAddRow() {
    // The first click puts an empty row at the top and moves the entries down, so that the
    // second lands where an entry now stands: it goes nowhere, and the typing goes into the
    // new row.
    QTableView *view = View();
    const QPoint addRow = view->visualRect(List().index(1, 0)).center();
    // As the system delivers a double-click: press, release, press, double-click, release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, addRow);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, addRow);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, addRow);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, addRow);
    QCOMPARE(Rows(List()), (QStringList{QString(), Mp3, AddRow}));
    VerifyEditing(0);
    Type(Ogg);
    QCOMPARE(Rows(List()), (QStringList{Ogg, Mp3, AddRow}));
}

void TestExtList::deleteRowAboveAddRow_data() {
    QTest::addColumn<bool>("button");
    QTest::newRow("emptied") << false;
    QTest::newRow("delete button") << true;
}

void TestExtList::deleteRowAboveAddRow() {
    QFETCH(bool, button);
    SetRows(List(), {Mp3, Ogg, AddRow});
    Click(1);
    VerifyEditing(1);
    if (button) {
        QTest::mouseClick(m_w->Find<QToolButton>(QStringLiteral("ButDel")), Qt::LeftButton);
    } else {
        // The editor opens with its text selected; take the characters off one by one.
        Key(Qt::Key_End);
        for (int i = 0; i < Ogg.size(); ++i)
            Key(Qt::Key_Backspace);
    }
    // The add row is current and shown in its editor; nothing was added.
    QCOMPARE(Rows(List()), (QStringList{Mp3, AddRow}));
    VerifyEditing(1);

    // Changed, it is an entry like any other.
    Key(Qt::Key_End);
    Type(QStringLiteral("x"));
    QCOMPARE(Rows(List()), (QStringList{Mp3, QStringLiteral("<...>x")}));
    Click(0);
    Click(1);
    QCOMPARE(Rows(List()), (QStringList{Mp3, QStringLiteral("<...>x")}));
    VerifyEditing(1);
}

// Texts the program writes into the list reach the editor without counting as edits.
void TestExtList::programFillingIsNoEdit() {
    SetRows(List(), {Mp3, Ogg, AddRow});
    VerifyEditing(0);
    List().SetCell(0, 0, QString());
    QCOMPARE(Rows(List()), (QStringList{QString(), Ogg, AddRow}));
    VerifyEditing(0);
    List().SetCell(0, 0, QStringLiteral(".wav"));
    VerifyEditing(0);
}

void TestExtList::resetDefaults() {
    TTestWindow &w = *m_w;
    SetRows(List(), {Ogg, QStringLiteral("x"), Mp3, AddRow});
    Click(2);
    Type(QStringLiteral("3"));
    auto *needSize = w.Find<QLineEdit>(QStringLiteral("NeedSize"));
    auto *checkName = w.Find<QCheckBox>(QStringLiteral("CheckName"));
    auto *checkWinAmp = w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"));
    auto *extInList = w.Find<QRadioButton>(QStringLiteral("ExtInList"));
    auto *extAll = w.Find<QRadioButton>(QStringLiteral("ExtAll"));
    needSize->setText(QStringLiteral("5"));
    checkName->setChecked(false);
    checkWinAmp->setChecked(true);
    extAll->setChecked(true);

    // The reset asks first: No keeps the list and the options as they are.
    const QStringList before = Rows(List());
    w.dialogs->ConfirmAnswers.enqueue(false);
    QTest::mouseClick(w.Find<QWidget>(QStringLiteral("ButResetDefault")), Qt::LeftButton);
    QCOMPARE(w.dialogs->Questions().size(), 1);
    QCOMPARE(Rows(List()), before);
    QCOMPARE(needSize->text(), QStringLiteral("5"));
    QVERIFY(!checkName->isChecked());
    QVERIFY(extAll->isChecked());

    w.dialogs->ConfirmAnswers.enqueue(true);
    QTest::mouseClick(w.Find<QWidget>(QStringLiteral("ButResetDefault")), Qt::LeftButton);
    QCOMPARE(w.dialogs->Questions().size(), 2);

    QCOMPARE(Rows(List()), (QStringList{Mp3, AddRow}));
    QCOMPARE(needSize->text(), QStringLiteral("1000"));
    QVERIFY(checkName->isChecked());
    QVERIFY(!checkWinAmp->isChecked());
    QVERIFY(extInList->isChecked());
    QVERIFY(!extAll->isChecked());
    // The current cell's editor shows the list's text, not what was typed before.
    QVERIFY(Editor());
    QCOMPARE(Editor()->text(), List().Cell(0, CurrentRow()));
    QVERIFY(w.dialogs->Errors().isEmpty());
}

QTEST_MAIN(TestExtList)
#include "tst_extlist.moc"
