// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"
#include "core/lists/stringgrid.h"
#include "core/platform/errors.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// An unreadable or missing file gives an empty array, just as an empty file does, so a comparison
// with non-empty expected bytes fails in both cases.
QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces whatever the file held. The result is true only when the file opened and took the full
// number of bytes, and the QFile closes on return, so the caller can read the file straight away.
bool WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A value stored under "Path"/"DirIn" with neighbours on both sides, so that a value that
// broke the file's structure would show.
QByteArray StoreOne(const QString &value) {
    TProfile profile;
    // The order Before, DirIn, After matters: valuesReadBackAsWritten() compares the key list in
    // exactly this order.
    profile.WriteString(QStringLiteral("Path"), QStringLiteral("Before"), QStringLiteral("b"));
    profile.WriteString(QStringLiteral("Path"), QStringLiteral("DirIn"), value);
    profile.WriteString(QStringLiteral("Path"), QStringLiteral("After"), QStringLiteral("a"));
    return profile.ToBytes();
}

// Settings that differ from the defaults and are awkward to store: separators, backslashes and
// blanks inside the paths, blanks at both ends of DirOut, a decimal comma in NeedSize. Fields not
// assigned here, such as Maximized, Minimized and FreshRuns, keep the initial values of the
// struct. Minimized has to stay off for a round trip, since a minimized window's state is not
// written.
TStoredSettings NonDefaultSettings() {
    TStoredSettings s;
    s.DirIn = QStringLiteral("/srv/Моя музыка/a=b;c/ d,e\\f");
    s.DirOut = QStringLiteral("  /media/плеер #1/  ");
    s.CheckName = false;
    s.ExtInList = false;
    s.ExtAll = true;
    s.NeedSize = QStringLiteral("12,5");
    s.CheckWinAmp = true;
    s.CheckFill = true;
    s.CheckFreeSpace = true;
    s.CheckDevicePlaylist = true;
    // An empty row is allowed inside the list, but the last row must not be empty, or the whole
    // list would read as unusable (see extensionRows_data()).
    s.Extensions = {QStringLiteral(".ogg"), QString(), QStringLiteral(".FLAC"),
                    QStringLiteral("<...>")};
    s.ExclusionFolders = {QStringLiteral("/srv/Моя музыка/a=b;c/ d,e\\f/Rock"),
                          QStringLiteral("/srv/Моя музыка/a=b;c/ d,e\\f/Rock/Old")};
    // TStoredBounds is ordered left, top, height, width, so the height comes before the width, the
    // other way round from QSize. The negative top checks that a sign survives.
    s.Form = {12, -34, 600, 900};
    s.Panel = {0, 0, 500, 300};
    s.FileGridWidths = {40, 500, 80};
    s.CopyGridWidths = {41, 501, 81};
    return s;
}

} // namespace

// Tests the settings file at three levels: the TProfile text format, the mapping between
// TStoredSettings and its keys, and the window that loads and saves them. Qt Test pairs a slot
// with the "_data" slot of the same name and runs it once per row. Each run gets a temporary
// current directory of its own, so the relative name "data.ini", which windows read at start and
// write when destroyed, does not carry over from one test to the next.
class TestSettingsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a row never finds the
    // files of the row before it.
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    // Runs after the test function has returned, when its local windows are already destroyed and
    // have written their "data.ini" into the temporary directory. Without this reset, the
    // assignment in init() would create the new directory before it destroyed the old one.
    void cleanup() { m_dir.reset(); }

    // The profile format.
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void byteOrderMarksReadAlikeAfterWriting_data();
    void byteOrderMarksReadAlikeAfterWriting();
    void numbersAndBooleans_data();
    void numbersAndBooleans();
    void fileOfAnotherProgram();
    void savedText();
    void lineBreakIsNotStored();

    // The settings' keys.
    void everyKeyRoundTrips();
    void windowStateKeys();
    void extensionRows_data();
    void extensionRows();
    void exclusionFolderKeys_data();
    void exclusionFolderKeys();
    void missingFileGivesDefaults();
    void duplicateKeyReadsTheFirst();
    void largeCollectionReadsBack();

    // Writing safely.
    void unwritableFileKeepsOldContent_data();
    void unwritableFileKeepsOldContent();

    // The window.
    void windowRoundTrip();
    void radioButtonsFromFile_data();
    void radioButtonsFromFile();
    void resetWhenLastExtensionRowIsEmpty();
    void maximizedWindow();
    void laterLoadMovesTheWindow();
    void saveAndLoadButtons();
    void saveFailureIsShown();
    void restartBringsBackEverything();

private:
    // Null between cleanup() and the next init(); test functions may use it without a check.
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestSettingsFile::valuesReadBackAsWritten_data() {
    QTest::addColumn<QString>("value");
    // QCOMPARE treats a null QString and an empty one as equal, so this row passes whichever of
    // the two the reader returns.
    QTest::newRow("empty") << QString();
    QTest::newRow("plain path") << QStringLiteral("/home/user/Music");
    QTest::newRow("spaces inside") << QStringLiteral("/home/user/My Music/A B");
    QTest::newRow("Cyrillic") << QStringLiteral("/home/пользователь/Музыка");
    // One character beyond U+FFFF: two UTF-16 units in the QString and four bytes in UTF-8, so a
    // conversion unit by unit would damage it.
    QTest::newRow("outside the basic plane") << QStringLiteral("/music/\U0001F3B5");
    QTest::newRow("equals and semicolon") << QStringLiteral("/a=b;c=d;");
    QTest::newRow("starts like a comment") << QStringLiteral(";not a comment #");
    QTest::newRow("hash first") << QStringLiteral("#1");
    QTest::newRow("backslashes and commas") << QStringLiteral("C:\\Music\\a,b,,c\\");
    QTest::newRow("brackets") << QStringLiteral("[Path]");
    // Plain blanks around a value are dropped on reading, as fileOfAnotherProgram() shows, so for
    // this row and the next three the writer has to protect the blanks that belong to the value.
    QTest::newRow("blank at the start") << QStringLiteral(" /a");
    QTest::newRow("blank at the end") << QStringLiteral("/a ");
    QTest::newRow("tab at the end") << QStringLiteral("/a\t");
    QTest::newRow("only blanks") << QStringLiteral("   ");
    // The reader removes a pair of quotation marks around a value, so marks that are part of the
    // value must be stored in a way that survives this. The next three rows cover a lone mark, an
    // empty pair and a mark without a partner.
    QTest::newRow("quoted") << QStringLiteral("\"/a b\"");
    QTest::newRow("one quotation mark") << QStringLiteral("\"");
    QTest::newRow("two quotation marks") << QStringLiteral("\"\"");
    QTest::newRow("quotation mark at one end") << QStringLiteral("\"/a");
    // A reader that took this as the opening of a multi-line value would swallow the lines after
    // it, and the key "After" would be lost.
    QTest::newRow("multi-line tag") << QStringLiteral("<<<END");
    QTest::newRow("percent") << QStringLiteral("%1 %s");
}

// Sends each value through a real file and back, then checks its neighbours as well, since a badly
// written value may read back correctly and still damage the lines around it.
void TestSettingsFile::valuesReadBackAsWritten() {
    QFETCH(QString, value);
    const QString file = m_dir->FilePath(QStringLiteral("values.ini"));
    QVERIFY(WriteBytes(file, StoreOne(value)));
    const TProfile profile = TProfile::FromFile(file);
    // The default "?" tells a lost key from a stored empty value: in the "empty" row a missing key
    // would read as "?", not as an empty string.
    QCOMPARE(
        profile.ReadString(QStringLiteral("Path"), QStringLiteral("DirIn"), QStringLiteral("?")),
        value);
    QCOMPARE(profile.ReadString(QStringLiteral("Path"), QStringLiteral("Before"), QString()),
             QStringLiteral("b"));
    QCOMPARE(profile.ReadString(QStringLiteral("Path"), QStringLiteral("After"), QString()),
             QStringLiteral("a"));
    // The key list is compared as a whole and in order, so a line that a value had split off as a
    // key of its own would show here.
    QCOMPARE(
        profile.Keys(QStringLiteral("Path")),
        (QStringList{QStringLiteral("Before"), QStringLiteral("DirIn"), QStringLiteral("After")}));
}

void TestSettingsFile::byteOrderMarksReadAlikeAfterWriting_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("a mark before the first section")
        << QByteArray("\xEF\xBB\xBF[Path]\nDirIn=/a\n");
    QTest::newRow("two marks before a section line")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Path]\nDirIn=/a\n");
    // The second mark belongs to the name of a key. If the first mark or the blank line were lost
    // in writing, the second could end up at the start of the file and be taken as the file's own
    // mark, which would leave a line that begins like a section.
    QTest::newRow("a mark, a blank line, then a key whose name begins with a mark")
        << QByteArray("\xEF\xBB\xBF\r\n\xEF\xBB\xBF[Path][X=on]\nDirIn=/a\n");
}

// The marks of a file that the settings were read from are written back so that the next
// reading finds the same sections and keys.
void TestSettingsFile::byteOrderMarksReadAlikeAfterWriting() {
    QFETCH(QByteArray, content);
    TProfile profile = TProfile::FromBytes(content);
    // Reading and writing the same settings adds the sections that the small file lacks, so the
    // marks have to hold up while the profile grows around them.
    const TStoredSettings read = ReadStoredSettings(profile, QStringLiteral("/prog"));
    WriteStoredSettings(profile, read);
    const TProfile again = TProfile::FromBytes(profile.ToBytes());
    // The comparison is with the profile after the write, not with the original content, so the
    // sections and keys that the write added are covered too.
    QCOMPARE(again.Sections(), profile.Sections());
    for (const QString &section : profile.Sections())
        QCOMPARE(again.Keys(section), profile.Keys(section));
    QVERIFY(ReadStoredSettings(again, QStringLiteral("/prog")) == read);
}

void TestSettingsFile::numbersAndBooleans_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("integer");  // read with the default 7
    QTest::addColumn<bool>("boolean"); // read with the default true
    QTest::newRow("zero") << QByteArray("0") << 0 << false;
    QTest::newRow("one") << QByteArray("1") << 1 << true;
    // A boolean is true for any integer other than zero, negative ones included.
    QTest::newRow("other integer is true") << QByteArray("-2") << -2 << true;
    QTest::newRow("plus sign") << QByteArray("+15") << 15 << true;
    QTest::newRow("blanks around") << QByteArray("  42  ") << 42 << true;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647 << true;
    // One more than the largest int. It must give the default 7 rather than wrap round to a
    // negative number; the boolean falls back to its default in the same way.
    QTest::newRow("too large") << QByteArray("2147483648") << 7 << true;
    QTest::newRow("trailing letters") << QByteArray("12px") << 7 << true;
    QTest::newRow("fraction") << QByteArray("1.5") << 7 << true;
    // Neither 16 nor 0: the text is not read as hexadecimal, and a valid beginning such as the
    // leading "0" is not accepted on its own. The rows "12px" and "1.5" check the same rule.
    QTest::newRow("hexadecimal") << QByteArray("0x10") << 7 << true;
    // Booleans are read as integers, so the word "false" is malformed and the default true stands.
    QTest::newRow("word") << QByteArray("false") << 7 << true;
    QTest::newRow("empty") << QByteArray("") << 7 << true;
    QTest::newRow("sign only") << QByteArray("-") << 7 << true;
}

// Puts the text into a profile unquoted, as a hand-edited file would have it, and reads the one
// key both as an integer and as a boolean.
void TestSettingsFile::numbersAndBooleans() {
    QFETCH(QByteArray, text);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    const TProfile profile = TProfile::FromBytes("[S]\nK=" + text + "\n");
    QCOMPARE(profile.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 7), integer);
    QCOMPARE(profile.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true), boolean);
    QCOMPARE(profile.ReadInteger(QStringLiteral("S"), QStringLiteral("Missing"), 7), 7);
}

// A file in the Windows profile format, as an editor or another program leaves it.
void TestSettingsFile::fileOfAnotherProgram() {
    // Combines what the program does not write itself: a byte order mark, CR LF line ends, section
    // and key names in another case, blanks around "=", needless quotation marks, comments, and
    // sections and keys it does not know.
    const QByteArray foreign = "\xEF\xBB\xBF; written by hand\r\n"
                               "[Other]\r\n"
                               "Keep=this, and \\that\r\n"
                               "\r\n"
                               "[path]\r\n"
                               "dirin =   /srv/музыка с пробелами   \r\n"
                               "Extra=stays\r\n"
                               "[SIZE]\r\n"
                               "NeedSize=\"250\"\r\n"
                               "[FormSize]\r\n"
                               "; the user's note\r\n"
                               "Left=5\r\n"
                               "Top=6\r\n"
                               "[Extension]\r\n"
                               "RowCount=2\r\n"
                               "0=.wav\r\n"
                               "1=<...>\r\n"
                               "Old=dropped with the section\r\n";
    const QString file = m_dir->FilePath(QStringLiteral("foreign.ini"));
    QVERIFY(WriteBytes(file, foreign));

    const TStoredSettings read = LoadStoredSettings(file, QStringLiteral("/prog"));
    QCOMPARE(read.DirIn, QStringLiteral("/srv/музыка с пробелами"));
    // The file has no DirOut, so the default is built from the folder passed as the second
    // argument: "/prog" gives "/prog/Out".
    QCOMPARE(read.DirOut, QStringLiteral("/prog/Out"));
    QCOMPARE(read.NeedSize, QStringLiteral("250"));
    QCOMPARE(read.Extensions, (QStringList{QStringLiteral(".wav"), QStringLiteral("<...>")}));
    // Defaults apply key by key: Left and Top come from the file, while the height 485 and the
    // width 728, which it leaves out, are the default ones.
    QCOMPARE(read.Form, (TStoredBounds{5, 6, 485, 728}));

    TStoredSettings written = read;
    written.DirIn = QStringLiteral("/new");
    SaveStoredSettings(file, written);
    const QByteArray bytes = ReadBytes(file);
    // Saving normalises the file: the mark at its start goes and CR LF becomes LF, although
    // comments and unknown keys are kept.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!bytes.contains('\r'));
    const QString text = QString::fromUtf8(bytes);
    // Unknown sections and keys stay, known sections keep their spelling and gain no twin.
    for (const QString &line :
         {QStringLiteral("[Other]\nKeep=this, and \\that\n"), QStringLiteral("; written by hand"),
          QStringLiteral("; the user's note"), QStringLiteral("\nExtra=stays\n"),
          QStringLiteral("[path]\ndirin=/new\n"), QStringLiteral("[SIZE]\nNeedSize=250\n")})
        QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" missing in:\n") + text));
    // Counting without regard to case finds a second "[Path]" that a case-sensitive writer would
    // have added next to the existing "[path]".
    QCOMPARE(text.count(QStringLiteral("[path]"), Qt::CaseInsensitive), 1);
    QCOMPARE(text.count(QStringLiteral("[size]"), Qt::CaseInsensitive), 1);
    // The extension section is replaced as a whole, because rows left from a longer list would
    // otherwise remain. A foreign key in it is therefore lost, unlike "Extra" in the path section.
    QVERIFY(!text.contains(QStringLiteral("Old=")));
    QCOMPARE(LoadStoredSettings(file, QStringLiteral("/prog")), written);
}

// A save into a new file: the sections in their order, "key=value" lines, the extension
// rows numbered from 0 after their count, the folders numbered from 1 before theirs.
void TestSettingsFile::savedText() {
    // The defaults supply the values that are not set below, so this test also fixes the defaults
    // as they appear in the file.
    TStoredSettings s = DefaultStoredSettings(QStringLiteral("/prog"));
    s.Extensions = {QStringLiteral(".mp3"), QStringLiteral("<...>")};
    s.ExclusionFolders = {QStringLiteral("/prog/In/a")};
    TProfile profile;
    WriteStoredSettings(profile, s);
    // Sections are parted by two empty lines, the way the library writes them.
    const QStringList sections = {
        QStringLiteral("[Path]\nDirIn=/prog/In\nDirOut=/prog/Out\n"),
        QStringLiteral("[Name]\nCheckName=1\n"),
        QStringLiteral("[FiltrList]\nExtInList=1\nExtAll=0\n"),
        QStringLiteral("[Size]\nNeedSize=1000\n"),
        QStringLiteral("[WinAmp]\nCheckWinAmp=0\n"),
        QStringLiteral("[Fill]\nCheckFill=0\n"),
        QStringLiteral("[FreeSpace]\nCheckFreeSpace=0\n"),
        QStringLiteral("[DevicePlaylist]\nCheckDevicePlaylist=0\n"),
        QStringLiteral("[Fresh]\nCheckFresh=0\nFreshRuns=5\n"),
        QStringLiteral("[Balance]\nCheckBalance=0\n"),
        QStringLiteral("[Extension]\nRowCount=2\n0=.mp3\n1=<...>\n"),
        QStringLiteral("[ExclusionFolders]\n1=/prog/In/a\nRowCount=1\n"),
        QStringLiteral("[FormSize]\nLeft=390\nTop=220\nHeight=485\nWidth=728\n"
                       "WindowsState=wsNormal\n"),
        QStringLiteral("[PanelSize]\nLeft=0\nTop=0\nHeight=485\nWidth=217\n"),
        QStringLiteral("[FileGridSize]\nWidth0=29\nWidth1=381\nWidth2=67\n"),
        QStringLiteral("[CopyGridSize]\nWidth0=29\nWidth1=381\nWidth2=67\n")};
    // Compares the entire text, so the order of sections and keys and the absence of a mark at the
    // start are fixed too. Each entry ends in a line break of its own and the join adds two more,
    // which makes the two empty lines.
    QCOMPARE(QString::fromUtf8(profile.ToBytes()), sections.join(QStringLiteral("\n\n")));

    // With no unmarked folder the section holds its count alone.
    s.ExclusionFolders.clear();
    // Writes into the same profile again, so the folder key "1" from the first write has to be
    // removed, not merely left out.
    WriteStoredSettings(profile, s);
    const TProfile back = TProfile::FromBytes(profile.ToBytes());
    QCOMPARE(back.Keys(QStringLiteral("ExclusionFolders")),
             QStringList{QStringLiteral("RowCount")});
    QCOMPARE(
        back.ReadString(QStringLiteral("ExclusionFolders"), QStringLiteral("RowCount"), QString()),
        QStringLiteral("0"));
}

// A line break cannot be kept in a line of the file: the key goes, and reads as its
// default, instead of a line that would inject keys or sections of its own.
void TestSettingsFile::lineBreakIsNotStored() {
    // Starts with a stored DirIn, to show that a value that cannot be kept also removes the old
    // one instead of leaving "/old" in place.
    TProfile profile = TProfile::FromBytes("[Path]\nDirIn=/old\n");
    // Written as it stands, this value would become three lines: DirIn=/a, a section [Size] and
    // NeedSize=1 inside it.
    profile.WriteString(QStringLiteral("Path"), QStringLiteral("DirIn"),
                        QStringLiteral("/a\n[Size]\nNeedSize=1"));
    // A carriage return alone counts as a line break too, even at the very end of the value.
    profile.WriteString(QStringLiteral("Path"), QStringLiteral("DirOut"), QStringLiteral("/b\r"));
    const TProfile back = TProfile::FromBytes(profile.ToBytes());
    QVERIFY(!back.HasKey(QStringLiteral("Path"), QStringLiteral("DirIn")));
    QVERIFY(!back.HasKey(QStringLiteral("Path"), QStringLiteral("DirOut")));
    QVERIFY(!back.HasKey(QStringLiteral("Size"), QStringLiteral("NeedSize")));
}

void TestSettingsFile::everyKeyRoundTrips() {
    // The file name has Cyrillic letters and a blank, so opening the file for writing and for
    // reading is tested with such a name as well.
    const QString file = m_dir->FilePath(QStringLiteral("Мои настройки.ini"));
    const TStoredSettings s = NonDefaultSettings();
    SaveStoredSettings(file, s);
    TStoredSettings back = LoadStoredSettings(file, QStringLiteral("/prog"));
    // LoadStoredSettings() does not fill the unmarked folders, so they are checked through their
    // own reader and then copied over; otherwise the comparison of the whole struct below would
    // fail.
    QCOMPARE(ReadExclusionFolders(TProfile::FromFile(file)), s.ExclusionFolders);
    back.ExclusionFolders = s.ExclusionFolders; // read by the tree, not here
    QCOMPARE(back.DirIn, s.DirIn);
    QCOMPARE(back.DirOut, s.DirOut);
    QCOMPARE(back.Extensions, s.Extensions);
    // Covers the fields not compared one by one above. Those come first because QCOMPARE prints
    // both values when it fails, while this line only tells that something differs.
    QVERIFY(back == s);

    // A second save over the file replaces the lists rather than adding to them.
    TStoredSettings fewer = s;
    fewer.Extensions = {QStringLiteral(".mp3"), QStringLiteral("<...>")};
    fewer.ExclusionFolders = {QStringLiteral("/x")};
    SaveStoredSettings(file, fewer);
    const TProfile profile = TProfile::FromFile(file);
    // The first save stored four extension rows and two folders. Keys such as "2" and "3" left
    // from it would appear here.
    QCOMPARE(profile.Keys(QStringLiteral("Extension")),
             (QStringList{QStringLiteral("RowCount"), QStringLiteral("0"), QStringLiteral("1")}));
    QCOMPARE(profile.Keys(QStringLiteral("ExclusionFolders")),
             (QStringList{QStringLiteral("1"), QStringLiteral("RowCount")}));
}

// Checks which keys of the form section are written in each window state. The bounds of a
// maximized window are not those to return to, so they must not replace the stored normal ones.
void TestSettingsFile::windowStateKeys() {
    const QByteArray before = "[FormSize]\nLeft=1\nTop=2\nHeight=300\nWidth=400\n"
                              "WindowsState=wsNormal\n";
    // Each case starts from the same stored text and passes new bounds that differ from it in all
    // four numbers, so the result shows whether old or new bounds were kept. The profile goes
    // through bytes again, so what is checked is what a file would hold.
    const auto save = [&before](bool maximized, bool minimized) {
        TProfile profile = TProfile::FromBytes(before);
        TStoredSettings s;
        s.Form = {10, 20, 900, 1200};
        s.Maximized = maximized;
        s.Minimized = minimized;
        WriteStoredSettings(profile, s);
        return TProfile::FromBytes(profile.ToBytes());
    };
    const QString section = QStringLiteral("FormSize");

    // Maximized: the state is stored, the bounds of the normal state stay.
    TStoredSettings read = ReadStoredSettings(save(true, false), QString());
    QVERIFY(read.Maximized);
    QCOMPARE(read.Form, (TStoredBounds{1, 2, 300, 400}));

    // Minimized: the bounds are stored, the state stays.
    const TProfile minimized = save(false, true);
    QCOMPARE(minimized.ReadString(section, QStringLiteral("WindowsState"), QString()),
             QStringLiteral("wsNormal"));
    QCOMPARE(ReadStoredSettings(minimized, QString()).Form, (TStoredBounds{10, 20, 900, 1200}));

    // Minimized from the maximized state: neither.
    read = ReadStoredSettings(save(true, true), QString());
    // Not maximized, because the "wsNormal" that was already stored has been left alone.
    QVERIFY(!read.Maximized);
    QCOMPARE(read.Form, (TStoredBounds{1, 2, 300, 400}));

    // Only the exact text maximizes.
    for (const char *text : {"wsMaximized", "WSMAXIMIZED", "wsMaximized2", "wsMinimized"}) {
        // The comparison is case-sensitive and covers the whole text, so only the first of these
        // four maximizes; the others read as not maximized.
        const TProfile profile =
            TProfile::FromBytes(QByteArray("[FormSize]\nWindowsState=") + text + "\n");
        QCOMPARE(ReadStoredSettings(profile, QString()).Maximized,
                 qstrcmp(text, "wsMaximized") == 0);
    }
}

void TestSettingsFile::extensionRows_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("rows"); // {""}: unusable, the window resets it
    const QStringList unusable{QString()};
    QTest::newRow("missing section") << QByteArray() << unusable;
    QTest::newRow("last row empty") << QByteArray("RowCount=3\n0=.mp3\n1=<...>\n2=\n") << unusable;
    // A missing row reads like an empty one: the count 3 makes row 2 the last, and no key "2"
    // exists.
    QTest::newRow("last row missing") << QByteArray("RowCount=3\n0=.mp3\n1=<...>\n") << unusable;
    QTest::newRow("empty row inside kept")
        << QByteArray("RowCount=3\n0=\n1=.ogg\n2=<...>\n")
        << QStringList{QString(), QStringLiteral(".ogg"), QStringLiteral("<...>")};
    // The count is raised to 1, so row 0 is read and the ".ogg" of row 1 is ignored.
    QTest::newRow("count below 1 gives one row")
        << QByteArray("RowCount=0\n0=<...>\n1=.ogg\n") << QStringList{QStringLiteral("<...>")};
    // Rows 0 and 1 are taken and row 2 is left out, because the count falls back to 2, the length
    // of the default list.
    QTest::newRow("malformed count reads as 2")
        << QByteArray("RowCount=two\n0=.mp3\n1=<...>\n2=.ogg\n")
        << QStringList{QStringLiteral(".mp3"), QStringLiteral("<...>")};
    // The last row, 1999999999, does not exist, so the list is unusable. The answer must come
    // without building two billion rows.
    QTest::newRow("huge count without its rows")
        << QByteArray("RowCount=2000000000\n0=.mp3\n") << unusable;
}

void TestSettingsFile::extensionRows() {
    QFETCH(QByteArray, section);
    QFETCH(QStringList, rows);
    // The header is there in each case, so the row with no bytes tests a section without keys.
    const TProfile profile = TProfile::FromBytes("[Extension]\n" + section);
    QCOMPARE(ReadStoredSettings(profile, QString()).Extensions, rows);
}

void TestSettingsFile::exclusionFolderKeys_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("missing section") << QByteArray() << QStringList();
    // The count decides: numbered keys above it do not count, so a count of 0 hides both folders.
    QTest::newRow("count 0 with numbered keys")
        << QByteArray("1=/a\n2=/b\nRowCount=0\n") << QStringList();
    QTest::newRow("no count") << QByteArray("1=/a\n") << QStringList();
    QTest::newRow("malformed count") << QByteArray("1=/a\nRowCount=x\n") << QStringList();
    QTest::newRow("negative count") << QByteArray("1=/a\nRowCount=-1\n") << QStringList();
    // With the count 11, the keys 1, 2, 9 and 10 are taken and 12 lies beyond it. The gap from 3
    // to 8 is skipped without empty entries, and "01" and "x" are not accepted as numbers. The
    // order is by number, not by place in the file or by text, which would put "10" before "2".
    QTest::newRow("numeric order, gaps and strangers left out")
        << QByteArray("10=/j\n2=/b\n01=/zero-one\n1=/a\nx=/x\n12=/beyond\nRowCount=11\n9=/i\n")
        << QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/i"),
                       QStringLiteral("/j")};
    // A large count with a single key must give just that key, with no entries for the numbers in
    // between.
    QTest::newRow("huge count") << QByteArray("1=/a\nRowCount=2147483647\n")
                                << QStringList{QStringLiteral("/a")};
    // 4294967297 is 2 to the power of 32 plus 1 and would become 1 if cut to 32 bits, bringing in
    // a folder under the wrong number.
    QTest::newRow("signs and numbers past 32 bits left out")
        << QByteArray("+1=/plus\n-2=/minus\n4294967297=/wrapped\n3=/c\nRowCount=2147483647\n")
        << QStringList{QStringLiteral("/c")};
    // Folder values follow the general rules of the format: quotation marks keep the blanks inside
    // them, plain blanks are dropped, also between the key and "=", and "rowcount" matches in any
    // case.
    QTest::newRow("values read as any value")
        << QByteArray("2=\"  /b  \"\n1 =  /a\nrowcount=2\n")
        << QStringList{QStringLiteral("/a"), QStringLiteral("  /b  ")};
}

void TestSettingsFile::exclusionFolderKeys() {
    QFETCH(QByteArray, section);
    QFETCH(QStringList, folders);
    const TProfile profile = TProfile::FromBytes("[ExclusionFolders]\n" + section);
    QCOMPARE(ReadExclusionFolders(profile), folders);
}

// A key twice in a hand-edited file reads as its first value, as files of this kind are read;
// a save sets that first one, and the twin still does not count.
void TestSettingsFile::duplicateKeyReadsTheFirst() {
    const QString file = m_dir->FilePath(QStringLiteral("twice.ini"));
    // The twins are chosen so that taking the last one would show: NeedSize would be 999,
    // FreshRuns 2, and the second RowCount of 0 would leave no folders at all.
    QVERIFY(WriteBytes(file, "[Size]\nNeedSize=250\nNeedSize=999\n"
                             "[Fresh]\nCheckFresh=1\nFreshRuns=7\nFreshRuns=2\n"
                             "[ExclusionFolders]\n1=/src/a\n1=/src/b\nRowCount=1\nRowCount=0\n"
                             "[Extension]\nRowCount=2\n0=.mp3\n1=<...>\n"));
    TStoredSettings read = LoadStoredSettings(file, QStringLiteral("/prog"));
    QCOMPARE(read.NeedSize, QStringLiteral("250"));
    QCOMPARE(read.FreshRuns, 7);
    QCOMPARE(ReadExclusionFolders(TProfile::FromFile(file)), QStringList{QStringLiteral("/src/a")});
    // A repeated key is listed once, so code that walks the keys does not handle it twice.
    QCOMPARE(TProfile::FromFile(file).Keys(QStringLiteral("Size")),
             QStringList{QStringLiteral("NeedSize")});

    read.NeedSize = QStringLiteral("300");
    SaveStoredSettings(file, read);
    // Had the save changed the twin instead of the first line, this would still read 250.
    QCOMPARE(LoadStoredSettings(file, QStringLiteral("/prog")).NeedSize, QStringLiteral("300"));

    // The window reads the same.
    QVERIFY(QFile::copy(file, SettingsFileName()));
    // The window reads the settings file while it is being constructed, so the file has to be in
    // place before this line.
    TTestWindow w;
    QCOMPARE(w->TypedNeedSize(), QStringLiteral("300"));
    QCOMPARE(w.Find<QSpinBox>(QStringLiteral("FreshRuns"))->value(), 7);
}

// The unmarked folders of a large collection (45,000 folders of about 100 characters, more than
// 4 MB) are written and read back, by the window too: nothing is lost at the next start.
void TestSettingsFile::largeCollectionReadsBack() {
    TStoredSettings written = DefaultStoredSettings(m_dir->Path());
    written.NeedSize = QStringLiteral("250");
    written.Extensions = {QStringLiteral(".mp3"), QStringLiteral("<...>")};
    // The letter takes two bytes in UTF-8, so 80 of them make 160 bytes a folder and 45,000
    // folders come to more than 7 million bytes, well above the 4,194,304 checked below.
    for (int i = 0; i < 45'000; ++i)
        written.ExclusionFolders << m_dir->FilePath(QStringLiteral("In/") + QString(80, u'ж') +
                                                    QString::number(i));
    SaveStoredSettings(SettingsFileName(), written);
    QVERIFY(QFileInfo(SettingsFileName()).size() > 4 * 1024 * 1024);
    // Read() reports whether reading worked, so a refused file fails at the next check and not
    // later as an unexplained difference between lists.
    const TResult<TProfile> read = TProfile::Read(SettingsFileName());
    QVERIFY(read);
    QCOMPARE(ReadExclusionFolders(read.Value()), written.ExclusionFolders);

    TTestWindow w;
    QVERIFY(w.dialogs->Messages().isEmpty());
    // 250 is not the default, which is 1000, so this value can only have come from the large file.
    QCOMPARE(w->TypedNeedSize(), QStringLiteral("250"));
}

void TestSettingsFile::missingFileGivesDefaults() {
    const TStoredSettings defaults = DefaultStoredSettings(QStringLiteral("/prog"));
    QCOMPARE(defaults.DirIn, QStringLiteral("/prog/In"));
    QCOMPARE(defaults.DirOut, QStringLiteral("/prog/Out"));
    // Three ways of having no file to read: a name that does not exist, an empty name and a
    // folder. Each gives the complete defaults, with no exception thrown.
    for (const QString &file :
         {m_dir->FilePath(QStringLiteral("none.ini")), QString(), m_dir->Path() /* a folder */})
        QVERIFY(LoadStoredSettings(file, QStringLiteral("/prog")) == defaults);
}

void TestSettingsFile::unwritableFileKeepsOldContent_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("folder does not exist") << false;
    QTest::newRow("file system full") << true;
}

// A failed save must raise EWriteError and leave the folder as it was: the old file intact on a
// full disk, or no file at all where the parent folder is missing.
void TestSettingsFile::unwritableFileKeepsOldContent() {
    QFETCH(bool, fullDisk);
    // Declared outside the block below so that the file system stays mounted until the final
    // checks have read from it.
    std::unique_ptr<TSmallTmpfs> fs;
    QString file = m_dir->FilePath(QStringLiteral("missing/data.ini"));
    const QByteArray old = "[Path]\nDirIn=/old\n[Mine]\nKey=kept\n";
    if (fullDisk) {
        fs = std::make_unique<TSmallTmpfs>(QStringLiteral("64k"));
        REQUIRE_MOUNTED(*fs);
        file = fs->FilePath(QStringLiteral("data.ini"));
        // The old file has to be written before the filler takes up the remaining room.
        QVERIFY(WriteBytes(file, old));
        QVERIFY(fs->Fill(QStringLiteral("filler")));
    }

    // The 200 folders set below have 26 characters each, so their values alone take 5,200 bytes,
    // more than one page of 4,096.
    TStoredSettings s = NonDefaultSettings();
    // More than the free room of any page that the filler left.
    s.ExclusionFolders = QStringList(200, QStringLiteral("/a/long/enough/folder/path"));
    try {
        SaveStoredSettings(file, s);
        // QFAIL records the failure and returns from the function, so the checks after the catch
        // do not run on a save that wrongly succeeded.
        QFAIL("the save reported success");
    } catch (const EWriteError &e) {
        // The exception text has no full stop; the window adds one when it shows the message, as
        // saveFailureIsShown() expects.
        QCOMPARE(e.Message(), QStringLiteral("Unable to write to ") + file);
    }
    if (fullDisk) {
        QCOMPARE(ReadBytes(file), old);
        // No temporary file is left behind.
        QCOMPARE(fs->Entries(),
                 (QStringList{QStringLiteral("data.ini"), QStringLiteral("filler")}));
    } else {
        QVERIFY(!QFile::exists(file));
    }
}

void TestSettingsFile::windowRoundTrip() {
    const QString file = m_dir->FilePath(QStringLiteral("window.ini"));
    const QString source = QStringLiteral("/srv/Моя музыка/a=b;c");
    const QString target = QStringLiteral("/media/плеер; #2");
    {
        // The inner block destroys this window before the second one is built, so the values
        // checked later are not simply read from the same widgets.
        TTestWindow w;
        w->State().SourceDir = source;
        w->State().TargetDir = target;
        w.Find<QCheckBox>(QStringLiteral("CheckName"))->setChecked(false);
        w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->setChecked(true);
        w.Find<QRadioButton>(QStringLiteral("ExtAll"))->setChecked(true);
        w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("700,5"));
        TStringGrid &ext = w->ListExtModel();
        // The "<...>" row has to stay last. With an empty last row, loading would reset the list
        // and the options, as resetWhenLastExtensionRowIsEmpty() shows. Cells are addressed by
        // column first, then row.
        ext.SetRowCount(3);
        ext.SetCell(0, 0, QStringLiteral(".ogg"));
        ext.SetCell(0, 1, QStringLiteral(".mp3"));
        ext.SetCell(0, 2, QStringLiteral("<...>"));
        w->move(30, 40);
        w->resize(800, 600);
        w->SetPanelLeftWidth(250);
        w.Find<QTableView>(QStringLiteral("FileGrid"))->setColumnWidth(0, 44);
        w.Find<QTableView>(QStringLiteral("CopyGrid"))->setColumnWidth(2, 90);
        w->SaveSettings(file);
    }
    TTestWindow w;
    w->LoadSettings(file);
    QCOMPARE(w->State().SourceDir, source);
    QCOMPARE(w->State().TargetDir, target);
    QVERIFY(!w.Find<QCheckBox>(QStringLiteral("CheckName"))->isChecked());
    QVERIFY(w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->isChecked());
    QVERIFY(!w.Find<QRadioButton>(QStringLiteral("ExtInList"))->isChecked());
    QVERIFY(w.Find<QRadioButton>(QStringLiteral("ExtAll"))->isChecked());
    QCOMPARE(w.Find<QLineEdit>(QStringLiteral("NeedSize"))->text(), QStringLiteral("700,5"));
    TStringGrid &ext = w->ListExtModel();
    QCOMPARE(ext.RowCount(), 3);
    QCOMPARE(ext.Cell(0, 0), QStringLiteral(".ogg"));
    QCOMPARE(ext.Cell(0, 2), QStringLiteral("<...>"));
    // The position can only come from the explicit LoadSettings(), because a window opens centred
    // at start whatever its file says.
    QCOMPARE(w->pos(), QPoint(30, 40));
    QCOMPARE(w->size(), QSize(800, 600));
    QCOMPARE(w->PanelLeftWidth(), 250);
    QCOMPARE(w.Find<QTableView>(QStringLiteral("FileGrid"))->columnWidth(0), 44);
    QCOMPARE(w.Find<QTableView>(QStringLiteral("CopyGrid"))->columnWidth(2), 90);
    // The name column takes the room that the window leaves it.
}

void TestSettingsFile::radioButtonsFromFile_data() {
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("inList");
    QTest::addColumn<bool>("all");
    QTest::newRow("from the list") << QByteArray("ExtInList=1\nExtAll=0") << true << false;
    QTest::newRow("all") << QByteArray("ExtInList=0\nExtAll=1") << false << true;
    // Only one button of the group can be on, so setting ExtAll after ExtInList switches the first
    // one off again.
    QTest::newRow("both: the later wins") << QByteArray("ExtInList=1\nExtAll=1") << false << true;
    // Qt does not let the checked button of an auto-exclusive group be unchecked directly, so
    // reaching this state means lifting the exclusivity for a moment. That is why the test checks
    // afterwards that it is back.
    QTest::newRow("neither") << QByteArray("ExtInList=0\nExtAll=0") << false << false;
}

void TestSettingsFile::radioButtonsFromFile() {
    QFETCH(QByteArray, keys);
    QFETCH(bool, inList);
    QFETCH(bool, all);
    const QString file = m_dir->FilePath(QStringLiteral("radio.ini"));
    // The file needs a usable extension list, since an empty last row would replace the radio
    // button keys by the defaults.
    QVERIFY(
        WriteBytes(file, "[FiltrList]\n" + keys + "\n[Extension]\nRowCount=2\n0=.mp3\n1=<...>\n"));
    TTestWindow w;
    w->LoadSettings(file);
    auto *extInList = w.Find<QRadioButton>(QStringLiteral("ExtInList"));
    auto *extAll = w.Find<QRadioButton>(QStringLiteral("ExtAll"));
    QCOMPARE(extInList->isChecked(), inList);
    QCOMPARE(extAll->isChecked(), all);
    // Still one group afterwards.
    QVERIFY(extInList->autoExclusive() && extAll->autoExclusive());
    // Checks the group by its behaviour as well as by its property: a click on one button must
    // switch the other off, even after the file had left neither on.
    extInList->click();
    QVERIFY(!extAll->isChecked());
}

void TestSettingsFile::resetWhenLastExtensionRowIsEmpty() {
    const QString file = m_dir->FilePath(QStringLiteral("reset.ini"));
    // These values are the opposite of the defaults or differ from them, so each check below tells
    // a reset option from a loaded one.
    const QByteArray options = "[Name]\nCheckName=0\n[WinAmp]\nCheckWinAmp=1\n"
                               "[FiltrList]\nExtInList=0\nExtAll=1\n[Size]\nNeedSize=5\n";
    // Row 2 is the last and is empty, so not only the list but the options as well go back to
    // their defaults.
    QVERIFY(WriteBytes(file, options + "[Extension]\nRowCount=3\n0=.ogg\n1=<...>\n2=\n"));
    TTestWindow w;
    w->LoadSettings(file);
    TStringGrid &ext = w->ListExtModel();
    QCOMPARE(ext.RowCount(), 2);
    QCOMPARE(ext.Cell(0, 0), QStringLiteral(".mp3"));
    QCOMPARE(ext.Cell(0, 1), QStringLiteral("<...>"));
    QVERIFY(w.Find<QCheckBox>(QStringLiteral("CheckName"))->isChecked());
    QVERIFY(!w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->isChecked());
    QVERIFY(w.Find<QRadioButton>(QStringLiteral("ExtInList"))->isChecked());
    QVERIFY(!w.Find<QRadioButton>(QStringLiteral("ExtAll"))->isChecked());
    QCOMPARE(w.Find<QLineEdit>(QStringLiteral("NeedSize"))->text(), QStringLiteral("1000"));

    // With the add row last, the same options are taken as they stand.
    QVERIFY(WriteBytes(file, options + "[Extension]\nRowCount=3\n0=.ogg\n1=\n2=<...>\n"));
    w->LoadSettings(file);
    QCOMPARE(ext.RowCount(), 3);
    QVERIFY(ext.Cell(0, 1).isEmpty());
    QVERIFY(!w.Find<QCheckBox>(QStringLiteral("CheckName"))->isChecked());
    QCOMPARE(w.Find<QLineEdit>(QStringLiteral("NeedSize"))->text(), QStringLiteral("5"));
}

void TestSettingsFile::maximizedWindow() {
    const QString file = m_dir->FilePath(QStringLiteral("max.ini"));
    {
        TTestWindow w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        w->move(25, 35);
        w->resize(640, 480);
        // Saved in the normal state first, so the file holds bounds that the save of the maximized
        // window then has to leave alone.
        w->SaveSettings(file);
        w->showMaximized();
        QTRY_VERIFY(w->isMaximized());
        // The state and the new size may arrive at different times, so both are waited for. Saving
        // too early could store 640 × 480 and hide a wrongly written size.
        QTRY_VERIFY(w->size() != QSize(640, 480));
        w->SaveSettings(file);
    }
    const TProfile profile = TProfile::FromFile(file);
    QCOMPARE(
        profile.ReadString(QStringLiteral("FormSize"), QStringLiteral("WindowsState"), QString()),
        QStringLiteral("wsMaximized"));
    // Still the bounds of the first save, as left, top, height, width: a window of 640 × 480
    // appears as 480, 640.
    QCOMPARE(ReadStoredSettings(profile, QString()).Form, (TStoredBounds{25, 35, 480, 640}));

    // The next start opens maximized, and restoring gives the normal bounds saved before.
    QVERIFY(QFile::remove(QStringLiteral("data.ini")));
    // QFile::copy() does not overwrite, so the "data.ini" that the first window wrote when it was
    // destroyed had to be removed first.
    QVERIFY(QFile::copy(file, QStringLiteral("data.ini")));
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QVERIFY(w->isMaximized());
    w->showNormal();
    QTRY_COMPARE(w->size(), QSize(640, 480));

    // Loading a file of the normal state puts a maximized window back into it.
    w->showMaximized();
    QTRY_VERIFY(w->isMaximized());
    // The lower-case "wsmaximized" is not the exact text, so this file counts as one of the normal
    // state.
    QVERIFY(WriteBytes(file, "[FormSize]\nLeft=5\nTop=6\nHeight=400\nWidth=700\n"
                             "WindowsState=wsmaximized\n"));
    w->LoadSettings(file);
    QTRY_VERIFY(!w->isMaximized());
    QTRY_COMPARE(w->size(), QSize(700, 400));
    QCOMPARE(w->pos(), QPoint(5, 6));
}

// At start the window opens centred whatever the file says; a later load moves it.
void TestSettingsFile::laterLoadMovesTheWindow() {
    // The relative name lands in the test's temporary directory, where the window looks for its
    // settings at start.
    QVERIFY(WriteBytes(QStringLiteral("data.ini"),
                       "[FormSize]\nLeft=3\nTop=4\nHeight=400\nWidth=700\n"));
    TTestWindow w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QCOMPARE(w->size(), QSize(700, 400));
    // Only the size is taken from the file at start. A centred window of 700 × 400 on the 800 ×
    // 800 test screen lies near 50, 200, far from 3, 4.
    QVERIFY(w->pos() != QPoint(3, 4));
    const QString file = m_dir->FilePath(QStringLiteral("other.ini"));
    QVERIFY(WriteBytes(file, "[FormSize]\nLeft=70\nTop=80\nHeight=410\nWidth=710\n"));
    w->LoadSettings(file);
    QTRY_COMPARE(w->pos(), QPoint(70, 80));
    QCOMPARE(w->size(), QSize(710, 410));
}

void TestSettingsFile::saveAndLoadButtons() {
    TTestWindow w;
    auto *in = w.Find<QLineEdit>(QStringLiteral("LDirIn"));
    auto *size = w.Find<QLineEdit>(QStringLiteral("NeedSize"));
    // 66 characters: 5 for "/srv/", 60 letters and the final "/", long enough to be shortened in
    // the edit field.
    const QString longSource = QStringLiteral("/srv/") + QString(60, u'ж') + u'/';

    // Saving: a bare name gets ".ini"; the dialog is the one the playlist shares.
    w->State().SourceDir = longSource;
    size->setText(QStringLiteral("333"));
    // The scripted dialog hands out queued answers one at a time; with the queue empty it acts as
    // cancelled, which the second click relies on.
    w.dialogs->SaveAnswers.enqueue(m_dir->FilePath(QStringLiteral("saved")));
    w->ButSaveOptionsClick();
    QCOMPARE(w.dialogs->LastFileDialog.Filter, QStringLiteral("*.ini|*.ini"));
    QCOMPARE(w->SaveDialog.FileName, m_dir->FilePath(QStringLiteral("saved.ini")));
    QVERIFY(QFile::exists(w->SaveDialog.FileName));
    w->ButSaveOptionsClick(); // cancelled: nothing written
    // Both dialogs were opened, so the second click really went as far as asking before it was
    // cancelled.
    QCOMPARE(w.dialogs->History.size(), 2);

    // Cancelling the load before any file was chosen keeps the settings and starts the
    // lists over.
    size->setText(QStringLiteral("1"));
    // Both lists are given a file first, so that the cancelled load has something to clear.
    w->FileGridModel().SetList(MakeFileList(QStringList{QStringLiteral("/a.mp3")}));
    w->CopyGridModel().SetList(MakeFileList(QStringList{QStringLiteral("/b.mp3")}));
    // No open answer is queued, so this dialog is cancelled.
    w->ButLoadOptionsClick();
    QCOMPARE(size->text(), QStringLiteral("1"));
    QVERIFY(w->FileGridModel().CellText(ColName, 0).isEmpty());
    QVERIFY(w->CopyGridModel().CellText(ColName, 0).isEmpty());
    QCOMPARE(w->FileGridModel().FileCount(), 0);
    QCOMPARE(w->CopyGridModel().FileCount(), 0);

    // Loading: the folders are shown shortened, with no "/" removed.
    w->State().SourceDir = QStringLiteral("/elsewhere");
    // The cancelled second save left SaveDialog.FileName alone, so it still names the file written
    // by the first.
    w.dialogs->OpenAnswers.enqueue(w->SaveDialog.FileName);
    w->ButLoadOptionsClick();
    QCOMPARE(w->LoadDialog.FileName, w->SaveDialog.FileName);
    // The state keeps the full path with its final "/"; only the text in the edit field is
    // shortened, so that text must not be used as a path.
    QCOMPARE(w->State().SourceDir, longSource);
    // The first 15 and the last 30 of the 66 characters stay: "/srv/" with 10 letters, then
    // "<...>", then 29 letters and "/". That makes 50 characters, with 21 letters left out.
    QCOMPARE(in->text(), QStringLiteral("/srv/") + QString(10, u'ж') + QStringLiteral("<...>") +
                             QString(29, u'ж') + u'/');
    QCOMPARE(size->text(), QStringLiteral("333"));
}

void TestSettingsFile::saveFailureIsShown() {
    const QString unwritable = m_dir->FilePath(QStringLiteral("no/such/folder/x.ini"));
    TTestWindow w;
    w.dialogs->SaveAnswers.enqueue(unwritable);
    // Clicks the real button, so the failure travels through the signal and its slot and has to be
    // turned into a message there; an exception must not escape into the event loop.
    w.Find<QPushButton>(QStringLiteral("ButSaveOptions"))->click();
    QCOMPARE(w.dialogs->Errors(),
             QStringList{QStringLiteral("Unable to write to ") + unwritable + u'.'});
}

// Everything the user set comes back at the next start, through "data.ini" of the current
// directory, which the first window writes when it is destroyed.
void TestSettingsFile::restartBringsBackEverything() {
    const QString source = m_dir->FilePath(QStringLiteral("Музыка"));
    QVERIFY(MakeDir(source));
    {
        TTestWindow w;
        // The answers are used in order: the first for the source folder, the second for the
        // target.
        w.dialogs->FolderAnswers << source << QStringLiteral("/media/player");
        w->ButDirInClick();
        w->ButDirOutClick();
        w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->setChecked(true);
        w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("4000"));
        // Replaces only the first row; the "<...>" row of the default list stays last, so the list
        // remains usable at the next start.
        w->ListExtModel().SetCell(0, 0, QStringLiteral(".flac"));
        w->resize(760, 700); // within the test screen of 800 × 800
        w->SetPanelLeftWidth(260);
    }
    // The file exists only because the block above has ended and destroyed the window; nothing in
    // the test saved it explicitly.
    QVERIFY(QFile::exists(QStringLiteral("data.ini")));
    TTestWindow w;
    QCOMPARE(w->State().SourceDir, source);
    QCOMPARE(w->State().TargetDir, QStringLiteral("/media/player"));
    // Shown in full, so the path of the temporary directory has to be short enough not to be
    // shortened as in saveAndLoadButtons().
    QCOMPARE(w.Find<QLineEdit>(QStringLiteral("LDirIn"))->text(), source);
    QVERIFY(w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->isChecked());
    QCOMPARE(w.Find<QLineEdit>(QStringLiteral("NeedSize"))->text(), QStringLiteral("4000"));
    QCOMPARE(w->ListExtModel().Cell(0, 0), QStringLiteral(".flac"));
    QCOMPARE(w->size(), QSize(760, 700));
    QCOMPARE(w->PanelLeftWidth(), 260);
}

// Supplies main() with the application object that the widgets need. The moc file included below
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
