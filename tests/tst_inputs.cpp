// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"
#include "app/inputs.h"
#include "app/main.h"
#include "app/tree/selectedtreeview.h"
#include "app/tree/sourcetree.h"
#include "core/lists/stringgrid.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// The result is times * unit.size() UTF-16 units long, which matters for a unit outside the basic
// plane: 25 smiles make 50. A count of zero or less gives an empty text.
QString Repeat(const QString &unit, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// A path of the given length whose characters tell their position: "/" then a cycle of
// letters and digits.
QString PathOfLength(int length) {
    // The character at index i is cycle[i % 36], so the one right after the "/" is "b", and index
    // 36 starts again at "a". A cut at the wrong place therefore shows up in a comparison. A
    // length below 1 still gives "/".
    const QString cycle = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString path = QStringLiteral("/");
    while (path.size() < length)
        path += cycle[path.size() % cycle.size()];
    return path;
}

} // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data fills the table for
// the slot of the same name, and init() and cleanup() run around each row, so no row inherits a
// locale or a directory object from the one before.
class TestInputs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<TTempCurrentDir>();
        // Expected texts such as "12,5" and "1,00" rely on the decimal comma of this locale. Tests
        // that need another locale set it themselves after init() has run.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void cleanup() {
        // Without this reset the assignment in the next init() would construct the new object
        // before destroying the old one, and the two would exist side by side for a moment.
        m_dir.reset();
        QLocale::setDefault(QLocale::c());
    }

    void shortenPath_data();
    void shortenPath();
    void folderFromEdit_data();
    void folderFromEdit();
    void sizeKeyFilter_data();
    void sizeKeyFilter();
    void typingIntoTheSizeField_data();
    void typingIntoTheSizeField();
    void leavingTheSizeField_data();
    void leavingTheSizeField();
    void pickingTheSourceFolder();
    void pickingTheTargetFolder();
    void leavingTheFolderEdits();
    void sameFolder_data();
    void sameFolder();
    void sizePasteFilter_data();
    void sizePasteFilter();
    void unchangedFolderKeepsTheUsersWork();

private:
    // Set from init() to cleanup(), so a test body can use it without a null check.
    std::unique_ptr<TTempCurrentDir> m_dir;
};

// The limit is 50 units, and a shortened path fills it exactly: 15 from the start, 5 for "<...>"
// and 30 from the end. The rows sit on both sides of the limit.
void TestInputs::shortenPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    const QString p50 = PathOfLength(50);
    const QString p51 = PathOfLength(51);
    const QString p60 = PathOfLength(60);
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("50 shown whole") << p50 << p50;
    // The shortest path that gets cut: 51 - 45 = 6 characters give way to the 5 of the mark, which
    // leaves 50.
    QTest::newRow("51 shortened") << p51 << p51.left(15) + QStringLiteral("<...>") + p51.right(30);
    QTest::newRow("60: 1-15, <...>, 31-60")
        << p60 << p60.mid(0, 15) + QStringLiteral("<...>") + p60.mid(30, 30);
    // Characters outside the basic plane count as two 16-bit units each.
    const QString smile = QStringLiteral("\U0001F600");
    const QString wide25 = Repeat(smile, 25);
    QTest::newRow("25 wide characters are 50 units") << wide25 << wide25;
    // 52 units are over the limit although there are just 26 characters, so the path is cut, and
    // the expected parts are counted in units as well.
    const QString wide26 = Repeat(smile, 26);
    QTest::newRow("26 wide characters are 52 units")
        << wide26 << wide26.left(15) + QStringLiteral("<...>") + wide26.right(30);
}

void TestInputs::shortenPath() {
    QFETCH(QString, path);
    QFETCH(QString, shown);
    QCOMPARE(ShortenPath(path), shown);
    // Checked apart from the exact text, so that a row added with too long an expected text fails
    // as well.
    QVERIFY(ShortenPath(path).size() <= 50);
}

// "text" is what the edit holds, "current" the folder held before, and "folder" what should be
// held afterwards. The current folder matters because the edit may show a shortened form from
// which the full path can't be rebuilt.
void TestInputs::folderFromEdit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("folder");
    // 12 + 60 = 72 units, well over the limit of 50, so the shown form differs from the folder.
    // The path has no "/" at its end, and the rows below add one where they need it.
    const QString longPath = QStringLiteral("/srv/музыка/") + PathOfLength(60);
    QTest::newRow("typed, one trailing / removed")
        << QStringLiteral("/media/music/") << QStringLiteral("/old")
        << QStringLiteral("/media/music");
    QTest::newRow("only one trailing / removed")
        << QStringLiteral("/media//") << QStringLiteral("/old") << QStringLiteral("/media/");
    QTest::newRow("root stays whole")
        << QStringLiteral("/") << QStringLiteral("/old") << QStringLiteral("/");
    // An empty text has two meanings: with "/" as the current folder it is the root as the source
    // edit shows it, while with any other folder, as in the next row, the user has emptied the
    // edit.
    QTest::newRow("root shown as nothing stays the root")
        << QString() << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("emptied edit") << QString() << QStringLiteral("/old") << QString();
    QTest::newRow("shortened form keeps the full folder")
        << ShortenPath(longPath) << longPath << longPath;
    // The held folder ends in "/" but the text was shortened from the path without it. The two
    // still have to be matched, and the result is the full path without the "/".
    QTest::newRow("shortened form of the folder without its /")
        << ShortenPath(longPath) << longPath + u'/' << longPath;
    QTest::newRow("shortened form with its /")
        << ShortenPath(longPath + u'/') << longPath + u'/' << longPath;
    // One more character and the text no longer equals a shortened form of the current folder, so
    // it is taken literally, with the "<...>" in it.
    QTest::newRow("changed shortened text is taken as typed")
        << ShortenPath(longPath) + u'x' << longPath << ShortenPath(longPath) + u'x';
}

void TestInputs::folderFromEdit() {
    QFETCH(QString, text);
    QFETCH(QString, current);
    QFETCH(QString, folder);
    QCOMPARE(FolderFromEdit(text, current), folder);
}

void TestInputs::sizeKeyFilter_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QChar>("result");
    const QLocale comma(QLocale::Russian, QLocale::Russia);
    const QLocale stop(QLocale::English, QLocale::UnitedStates);
    // addRow() formats its name like printf, and %c takes a narrow character, hence the cast. It
    // loses nothing for the ASCII digits.
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        QTest::addRow("digit %c", char(digit)) << comma << QChar(digit) << QChar(digit);
    QTest::newRow("backspace") << comma << QChar(u'\b') << QChar(u'\b');
    QTest::newRow("full stop becomes the comma") << comma << QChar(u'.') << QChar(u',');
    QTest::newRow("comma stays") << comma << QChar(u',') << QChar(u',');
    QTest::newRow("comma becomes the full stop") << stop << QChar(u',') << QChar(u'.');
    QTest::newRow("full stop stays") << stop << QChar(u'.') << QChar(u'.');
    // A default QChar is U+0000, the filter's answer for a key that is not let in.
    const QChar dropped;
    QTest::newRow("letter") << comma << QChar(u'a') << dropped;
    QTest::newRow("exponent") << comma << QChar(u'E') << dropped;
    QTest::newRow("minus") << comma << QChar(u'-') << dropped;
    QTest::newRow("blank") << comma << QChar(u' ') << dropped;
    // U+0663 counts as a digit for QChar::isDigit(), so a filter built on that would let it
    // through. Just "0" to "9" are accepted.
    QTest::newRow("Arabic-Indic digit") << comma << QChar(u'\u0663') << dropped;
    // With Ctrl held, a letter key can arrive as a control character, here U+0003. These are
    // dropped, while backspace, itself the control character U+0008, has to pass.
    QTest::newRow("copy (Ctrl+C)") << comma << QChar(u'\x03') << dropped;
    QTest::newRow("paste (Ctrl+V)") << comma << QChar(u'\x16') << dropped;
    QTest::newRow("cut (Ctrl+X)") << comma << QChar(u'\x18') << dropped;
    QTest::newRow("return") << comma << QChar(u'\r') << dropped;
}

void TestInputs::sizeKeyFilter() {
    QFETCH(QLocale, locale);
    QFETCH(QChar, key);
    QFETCH(QChar, result);
    // FilterSizeKey() gets no locale as an argument, so the row's locale is handed over as the
    // default one. cleanup() puts the C locale back.
    QLocale::setDefault(locale);
    QCOMPARE(FilterSizeKey(key), result);
}

// Both rows type the same keys, with a full stop in them; the expected separator alone differs.
void TestInputs::typingIntoTheSizeField_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("comma locale") << QLocale(QLocale::Russian, QLocale::Russia)
                                  << QStringLiteral("12,5");
    QTest::newRow("full stop locale")
        << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("12.5");
}

// Keys reach the filter the way the toolkit delivers them: Backspace and Delete still
// edit, Tab still leaves the field, and a paste shortcut puts nothing in.
void TestInputs::typingIntoTheSizeField() {
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    // Set before the window is built, so that its construction already runs under the row's
    // locale.
    QLocale::setDefault(locale);
    TTestWindow w;
    w->show();
    // A widget gets the keyboard focus only in an active window. Without this wait the hasFocus()
    // check at the end would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    auto *size = w.Find<QLineEdit>(QStringLiteral("NeedSize"));
    size->setFocus();
    size->clear();
    // "x", the blank and "-" are dropped and the full stop turns into the locale's separator,
    // which leaves "12,5" or "12.5".
    QTest::keyClicks(size, QStringLiteral("1x2.5 -"));
    QCOMPARE(size->text(), shown);

    QTest::keyClick(size, Qt::Key_Backspace);
    // "12,5" loses its last character and becomes "12,". Home and Delete then take the "1", which
    // leaves "2,", the same as shown.mid(1, 2).
    QCOMPARE(size->text(), shown.left(3));
    QTest::keyClick(size, Qt::Key_Home);
    QTest::keyClick(size, Qt::Key_Delete);
    QCOMPARE(size->text(), shown.mid(1, 2));

    // The usual editing keys: select all and type over it, copy, paste, undo. A paste keeps
    // what the filter lets in.
    QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(size->selectedText(), shown.mid(1, 2));
    QTest::keyClicks(size, QStringLiteral("1200"));
    QCOMPARE(size->text(), QStringLiteral("1200"));
    QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(size, Qt::Key_C, Qt::ControlModifier);
    // Copying works although FilterSizeKey() drops U+0003: the shortcut is handled before the
    // character could count as input.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1200"));
    QApplication::clipboard()->setText(QStringLiteral(" 7.5 MB\n"));
    QTest::keyClick(size, Qt::Key_V, Qt::ControlModifier);
    // " 7.5 MB\n" is reduced to "7,5" or "7.5"; shown.mid(2, 1) is the row's separator. The paste
    // replaces "1200" because select all is still in force after the copy.
    QCOMPARE(size->text(), u'7' + shown.mid(2, 1) + u'5');
    // One undo brings back "1200", so the filtered paste has to go in as a single undoable step.
    QTest::keyClick(size, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(size->text(), QStringLiteral("1200"));
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(size, Qt::Key_V, Qt::ControlModifier);
    // "abc" has nothing the filter lets in, and such a paste must leave the old text alone instead
    // of clearing it.
    QCOMPARE(size->text(), QStringLiteral("1200"));
    // The context menu's Paste goes through the same filter.
    const std::unique_ptr<QMenu> menu(size->createStandardContextMenu());
    QAction *paste = StandardPasteAction(*menu);
    QVERIFY(paste);
    QCOMPARE(paste->shortcut(), QKeySequence()); // the item, not a shortcut of the window

    // The field holds "1200" here, a valid size, so leaving it is not refused. With an invalid
    // text the focus would come back, as leavingTheSizeField() checks.
    QTest::keyClick(size, Qt::Key_Tab);
    QVERIFY(!size->hasFocus());
}

void TestInputs::leavingTheSizeField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("whole number") << QStringLiteral("1000") << false;
    QTest::newRow("fraction with the comma") << QStringLiteral("12,5") << false;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("not a number") << QStringLiteral("abc") << true;
    // Each character here passes FilterSizeKey(), so filtering the keys is not enough and the
    // whole text must be checked when the field is left.
    QTest::newRow("two separators") << QStringLiteral("1,2,3") << true;
}

void TestInputs::leavingTheSizeField() {
    QFETCH(QString, text);
    QFETCH(bool, refused);
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    auto *size = w.Find<QLineEdit>(QStringLiteral("NeedSize"));
    size->setFocus();
    // setText() sends no key or paste events, which is how "abc" gets into a field that would not
    // let it be typed.
    size->setText(text);
    w.Find<QLineEdit>(QStringLiteral("LDirOut"))->setFocus(Qt::TabFocusReason);
    if (refused) {
        QCOMPARE(w.dialogs->Messages(), QStringList{QStringLiteral("Укажите правильный размер!")});
        // A refusal gives the focus back to the field, and the last check shows that the wrong
        // text stays there for the user to correct.
        QCOMPARE(QApplication::focusWidget(), size);
    } else {
        QVERIFY(w.dialogs->Messages().isEmpty());
        QVERIFY(!size->hasFocus());
    }
    QCOMPARE(size->text(), text);
}

void TestInputs::pickingTheSourceFolder() {
    TTestWindow w;
    // The last part alone is 5 * 12 = 60 characters, so the edit must show a shortened form. The
    // name also ends in a blank, which has to survive in the held folder.
    const QString longFolder = m_dir->FilePath(QStringLiteral("Музыка с пробелами/") +
                                               Repeat(QStringLiteral("длинное имя "), 5));
    QVERIFY(MakeDir(longFolder));
    const QString before = w->State().SourceDir;
    auto *edit = w.Find<QLineEdit>(QStringLiteral("LDirIn"));

    // The full list is emptied by every application of the folder; the copy list stays.
    const auto fillLists = [&w] {
        // Both lists get the same row, so that the checks can tell the emptied list from the one
        // that is kept.
        for (TFileListModel *list : {&w->FileGridModel(), &w->CopyGridModel()})
            list->SetList(MakeFileList({{QStringLiteral("/a/file.mp3"), 2'500'000}}));
    };

    fillLists();
    // The scripted dialog takes its answers from this queue, one for each time it is opened. An
    // empty queue acts as a cancelled dialog, which the next step uses.
    w.dialogs->FolderAnswers.enqueue(longFolder);
    w->ButDirInClick();
    QCOMPARE(w.dialogs->History.constLast().text, QStringLiteral("Выбор папки"));
    QCOMPARE(w.dialogs->LastFolderInitial, before);
    QCOMPARE(w->State().SourceDir, longFolder);
    QCOMPARE(edit->text(), ShortenPath(longFolder));
    QVERIFY(w->FileGridModel().CellText(ColName, 0).isEmpty());
    QCOMPARE(w->FileGridModel().FileCount(), 0);
    QCOMPARE(w->FileGridModel().TotalBytes(), 0);
    QCOMPARE(w->CopyGridModel().CellText(ColName, 0), QStringLiteral("/a/file.mp3"));

    // Cancelling, or choosing the same folder again, changes nothing.
    fillLists();
    w->ButDirInClick();
    QCOMPARE(w.dialogs->LastFolderInitial, longFolder);
    // The extra "/" makes the text differ from the held folder, but it is the same folder, so the
    // list must not be emptied.
    w.dialogs->FolderAnswers.enqueue(longFolder + u'/');
    w->ButDirInClick();
    QCOMPARE(w->State().SourceDir, longFolder);
    QCOMPARE(w->FileGridModel().CellText(ColName, 0), QStringLiteral("/a/file.mp3"));
    QCOMPARE(w->FileGridModel().FileCount(), 1);

    // The root of the file system: held with its "/", shown without it.
    w.dialogs->FolderAnswers.enqueue(QStringLiteral("/"));
    w->ButDirInClick();
    QCOMPARE(w->State().SourceDir, QStringLiteral("/"));
    QCOMPARE(edit->text(), QString());
}

void TestInputs::pickingTheTargetFolder() {
    TTestWindow w;
    auto *edit = w.Find<QLineEdit>(QStringLiteral("LDirOut"));
    const QString before = w->State().TargetDir;
    // Filled before the folder is picked: a new destination, unlike a new source, leaves the full
    // list as it is, which the last check confirms.
    w->FileGridModel().SetList(MakeFileList(QStringList{QStringLiteral("/a/file.mp3")}));

    w.dialogs->FolderAnswers.enqueue(QStringLiteral("/"));
    w->ButDirOutClick();
    QCOMPARE(w.dialogs->LastFolderInitial, before);
    QCOMPARE(w->State().TargetDir, QStringLiteral("/"));
    QCOMPARE(edit->text(), QStringLiteral("/")); // the destination keeps its "/"

    w->ButDirOutClick(); // cancelled
    QCOMPARE(w->State().TargetDir, QStringLiteral("/"));
    QCOMPARE(w->FileGridModel().CellText(ColName, 0), QStringLiteral("/a/file.mp3"));
}

// The edits show long folders shortened, and leaving such an edit untouched keeps the full
// folder; a typed folder loses one trailing "/".
void TestInputs::leavingTheFolderEdits() {
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    // 8 * 9 = 72 characters in the name alone, so both edits show shortened forms. Neither folder
    // is created on disk.
    const QString longIn = m_dir->FilePath(Repeat(QStringLiteral("исходная "), 8));
    const QString longOut = m_dir->FilePath(Repeat(QStringLiteral("конечная "), 8));
    auto *in = w.Find<QLineEdit>(QStringLiteral("LDirIn"));
    auto *out = w.Find<QLineEdit>(QStringLiteral("LDirOut"));
    auto *button = w.Find<QPushButton>(QStringLiteral("ButList"));

    // The answers are used in the order of the clicks below: first the source, then the
    // destination.
    w.dialogs->FolderAnswers << longIn << longOut;
    w->ButDirInClick();
    w->ButDirOutClick();
    QCOMPARE(in->text(), ShortenPath(longIn));
    QCOMPARE(out->text(), ShortenPath(longOut));

    // Filled after the picking, because a new source folder would have emptied the list again.
    w->FileGridModel().SetList(MakeFileList(QStringList{QStringLiteral("/a/file.mp3")}));
    // Each move of the focus leaves the widget before it, so going on to the button makes both
    // edits run their check once.
    in->setFocus(Qt::TabFocusReason);
    out->setFocus(Qt::TabFocusReason);
    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(w->State().SourceDir, longIn);
    QCOMPARE(w->State().TargetDir, longOut);
    QCOMPARE(in->text(), ShortenPath(longIn));
    QCOMPARE(out->text(), ShortenPath(longOut));
    // Leaving the source edit unchanged keeps the full list.
    QCOMPARE(w->FileGridModel().CellText(ColName, 0), QStringLiteral("/a/file.mp3"));

    in->setFocus(Qt::TabFocusReason);
    in->setText(QStringLiteral("/srv/music/"));
    out->setFocus(Qt::TabFocusReason);
    out->setText(QStringLiteral("/media/player/"));
    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(w->State().SourceDir, QStringLiteral("/srv/music"));
    QCOMPARE(in->text(), QStringLiteral("/srv/music"));
    QVERIFY(w->FileGridModel().CellText(ColName, 0).isEmpty()); // a new folder starts the list over
    QCOMPARE(w->State().TargetDir, QStringLiteral("/media/player"));
    QCOMPARE(out->text(), QStringLiteral("/media/player"));
}

// No row creates its folders, so the answer must not depend on their being on the disk.
void TestInputs::sameFolder_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal") << QStringLiteral("/srv/music") << QStringLiteral("/srv/music") << true;
    QTest::newRow("trailing /") << QStringLiteral("/srv/music/") << QStringLiteral("/srv/music")
                                << true;
    QTest::newRow("doubled / and .")
        << QStringLiteral("/srv//./music") << QStringLiteral("/srv/music") << true;
    QTest::newRow("letter case counts")
        << QStringLiteral("/srv/Music") << QStringLiteral("/srv/music") << false;
    QTest::newRow("another folder")
        << QStringLiteral("/srv") << QStringLiteral("/srv/music") << false;
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/") << true;
}

void TestInputs::sameFolder() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SameFolder(a, b), same);
}

void TestInputs::sizePasteFilter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::newRow("number with a full stop") << QStringLiteral("12.5") << QStringLiteral("12,5");
    QTest::newRow("with words and blanks") << QStringLiteral(" 700 MB\n") << QStringLiteral("700");
    // Here the paste filter differs from FilterSizeKey(), which lets backspace pass: in a pasted
    // text it would put a control character into the field.
    QTest::newRow("backspace puts nothing in") << QStringLiteral("1\b2") << QStringLiteral("12");
    QTest::newRow("nothing of use") << QStringLiteral("abc") << QString();
}

void TestInputs::sizePasteFilter() {
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(FilterSizeText(text), kept);
}

// Leaving the source folder's edit unchanged, or cancelling its picker, keeps the folders
// the user unmarked and the full list; a folder that really changed starts both over, and
// the totals and buttons follow the emptied list.
void TestInputs::unchangedFolderKeepsTheUsersWork() {
    const QString source = m_dir->FilePath(QStringLiteral("src"));
    const QString other = m_dir->FilePath(QStringLiteral("other"));
    // The sizes are chosen so that the total tells which files were counted: "1,00" for A alone,
    // "3,00" if B were counted too.
    QVERIFY(MakeFile(source + QStringLiteral("/A/a.mp3"), 1'000'000));
    QVERIFY(MakeFile(source + QStringLiteral("/B/b.mp3"), 2'000'000));
    QVERIFY(MakeDir(other));
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    auto *in = w.Find<QLineEdit>(QStringLiteral("LDirIn"));
    auto *list = w.Find<QPushButton>(QStringLiteral("ButList"));
    auto *draw = w.Find<QPushButton>(QStringLiteral("ButTrelik"));
    auto *total = w.Find<QLabel>(QStringLiteral("LTotalSize"));
    auto *count = w.Find<QLabel>(QStringLiteral("LFileCount"));
    auto *tree = w.Find<TSelectableTree>(QStringLiteral("ST"));

    w.dialogs->FolderAnswers.enqueue(source);
    w->ButDirInClick();
    // Find() gives a pointer to const, while unmarking changes the node. The pointer is kept to
    // recognise the node later: a rebuilt tree would hold another one.
    auto *b =
        const_cast<TSelectableNode *>(TChildLookup(tree->GetFirstNode()).Find(QStringLiteral("B")));
    // Has to come before the click on ButList, since the scan reads the marks. With B unmarked it
    // finds one file instead of two.
    b->SetSelectionState(TSelectionState::Unmarked);
    list->click();
    QVERIFY(w.WaitIdle());
    // The scan's progress window had the activation; the focus moves below need it back.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QCOMPARE(w->FileGridModel().FileCount(), 1);
    QCOMPARE(count->text(), QStringLiteral("Файлов: 1"));
    QVERIFY(draw->isEnabled());

    // A failed check inside the lambda marks the test as failed but returns from the lambda alone;
    // the test function itself goes on.
    const auto checkKept = [&] {
        QCOMPARE(tree->GetFirstNode()->Text(), source);
        // Compared before b is used: if the tree was rebuilt, this check fails and returns, so the
        // next line does not read a node that may be gone.
        QCOMPARE(TChildLookup(tree->GetFirstNode()).Find(QStringLiteral("B")), b);
        QCOMPARE(b->SelectionState(), TSelectionState::Unmarked);
        QCOMPARE(w->FileGridModel().CellText(ColName, 0), source + QStringLiteral("/A/a.mp3"));
        QCOMPARE(total->text(), QStringLiteral("1,00"));
        QVERIFY(draw->isEnabled());
    };
    in->setFocus(Qt::TabFocusReason);
    list->setFocus(Qt::TabFocusReason);
    checkKept();
    in->setFocus(Qt::TabFocusReason);
    // Typed with a "/" at its end, which is removed on leaving. The folder is then equal to the
    // held one, and nothing is started over.
    in->setText(source + u'/');
    list->setFocus(Qt::TabFocusReason);
    checkKept();
    w->ButDirInClick(); // cancelled
    checkKept();

    in->setText(other);
    // The focus is on ButList, so setText() alone causes no leaving of the edit, and the handler
    // is called directly. The tree gets a new root here, so b must not be used from this point on.
    w->LDirInExit();
    QCOMPARE(tree->GetFirstNode()->Text(), other);
    QVERIFY(w->FileGridModel().CellText(ColName, 0).isEmpty());
    QCOMPARE(total->text(), QStringLiteral("0,00"));
    QCOMPARE(count->text(), QStringLiteral("Файлов: 0"));
    QVERIFY(!draw->isEnabled());
}

// QTEST_MAIN supplies a main() with the QApplication that the widgets need. The .moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestInputs)
#include "tst_inputs.moc"
