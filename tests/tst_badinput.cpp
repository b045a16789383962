// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged settings files, folder trees that loop or lead into the kernel's file systems, names
// that are not UTF-8 or hold line breaks, markup in messages, copies killed part-way: the
// program meets them without a crash, a hang, a lost name or a lost byte.
#include "app/dialogs.h"
#include "app/filelistmodel.h"
#include "app/tree/selectedtreeview.h"
#include "app/tree/sourcetree.h"
#include "core/lists/formatmb.h"
#include "core/lists/stringgrid.h"
#include "core/platform/direnum.h"
#include "core/platform/errors.h"
#include "core/platform/filecopy.h"
#include "core/platform/pathcodec.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"
#include "core/writing/writer.h"
#include "tests/diskfixtures.h"
#include "tests/support/closingwords.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// "Музыка" and "песня.mp3" as a disk from a system in code page 1251 holds them.
const QByteArray Cp1251Folder("\xcc\xf3\xe7\xfb\xea\xe0");
const QByteArray Cp1251File("\xef\xe5\xf1\xed\xff.mp3");

QList<QByteArray> Sorted(QList<QByteArray> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

QList<QByteArray> NonBlankLines(const QByteArray &text) {
    QList<QByteArray> lines = text.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// Removes files and folders that a temporary folder cannot remove, since it cannot spell their
// names: the deepest first.
void RemoveRawPaths(const QList<QByteArray> &paths) {
    for (const QByteArray &path : paths)
        if (::unlink(path.constData()) != 0)
            ::rmdir(path.constData());
}

bool MakeRawDir(const QByteArray &path) {
    return ::mkdir(path.constData(), 0700) == 0;
}

bool MakeRawFile(const QByteArray &path, const QByteArray &content) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok =
        ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

class TRecordingVisitor : public TFolderVisitor {
public:
    void EnterFolder(const TDirEntry &folder) override { Folders << folder.Name(); }
    void LeaveFolder() override {}
    void VisitFile(const TDirEntry &file) override { Files << file.Name(); }
    QStringList Folders;
    QStringList Files;
};

void SetCopyList(TFileListModel &list, const QStringList &paths) {
    list.SetList(MakeFileList(paths, 10'000));
}

bool NoProgressCancel(const QString &, const QString &, qint32, qint32, qint32) {
    return true;
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() { m_dir.reset(); }

    // Settings files.
    void numbersOutOfRangeReadAsDefaults_data();
    void numbersOutOfRangeReadAsDefaults();
    void hugeGeometryStartsTheWindow();
    void rowCountCountsOnlyKeysThatExist();
    void onlyARegularSmallFileIsRead_data();
    void onlyARegularSmallFileIsRead();
    void saveKeepsWhatItDoesNotOwn();
    void readOnlyFolderWithWritableFile();

    // The scan.
    void eachRealFolderIsListedOnce();
    void kernelFileSystemsAreNotEntered_data();
    void kernelFileSystemsAreNotEntered();

    // Writing.
    void playlistLeavesOutNamesWithLineBreaks();
    void staleTemporaryFilesAreRemoved();
    void temporaryFilesAreLockedWhileOpen();

    // Messages.
    void messageBoxesShowPlainText_data();
    void messageBoxesShowPlainText();

    // Names that are not UTF-8.
    void nativeNamesRoundTrip_data();
    void nativeNamesRoundTrip();
    void cp1251NamesAreListedCopiedAndWritten();
    void cp1251FolderStaysUnmarkedAfterRestart_data();
    void cp1251FolderStaysUnmarkedAfterRestart();

private:
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestBadInput::numbersOutOfRangeReadAsDefaults_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("panel width, largest") << QByteArray("[PanelSize]\nWidth=2147483647\n");
    QTest::newRow("panel width, smallest") << QByteArray("[PanelSize]\nWidth=-2147483648\n");
    QTest::newRow("window top") << QByteArray("[FormSize]\nTop=2147483647\n");
    QTest::newRow("window left") << QByteArray("[FormSize]\nLeft=-2147483648\n");
    QTest::newRow("window size") << QByteArray("[FormSize]\nHeight=-5\nWidth=2000000\n");
    QTest::newRow("column widths") << QByteArray("[FileGridSize]\nWidth0=-1\nWidth1=99999\n"
                                                 "[CopyGridSize]\nWidth2=2147483647\n");
}

// A number no screen or table could use reads as its default.
void TestBadInput::numbersOutOfRangeReadAsDefaults() {
    QFETCH(QByteArray, content);
    const TStoredSettings defaults = DefaultStoredSettings(QStringLiteral("/prog"));
    QVERIFY(ReadStoredSettings(TProfile::FromBytes(content), QStringLiteral("/prog")) == defaults);
}

// Such a file used to end the program at every start with a signed overflow.
void TestBadInput::hugeGeometryStartsTheWindow() {
    QVERIFY(WriteBytes(SettingsFileName(), "[FormSize]\nLeft=2147483647\nTop=2147483647\n"
                                           "[PanelSize]\nWidth=2147483647\n"));
    {
        TTestWindow w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QCOMPARE(w->PanelLeftWidth(), 217);
        w->SetPanelLeftWidth(std::numeric_limits<int>::max());
        w->SetPanelLeftWidth(std::numeric_limits<int>::min());
        w->SetPanelLeftWidth(217);
    }
    // The file is saved again, with sane values.
    const TStoredSettings saved = LoadStoredSettings(SettingsFileName(), QStringLiteral("/prog"));
    QCOMPARE(saved.Panel.Width, 217);
    QVERIFY(saved.Form.Left < 32768 && saved.Form.Top < 32768);
}

void TestBadInput::rowCountCountsOnlyKeysThatExist() {
    QElapsedTimer timer;
    timer.start();
    // A list of one stray row: its last row is missing, so the defaults come back.
    const TStoredSettings damaged = ReadStoredSettings(
        TProfile::FromBytes("[Extension]\nRowCount=2147483647\n2147483646=.mp3\n"), {});
    QCOMPARE(damaged.Extensions, QStringList{QString()});
    // A count beyond the keys that are there: damaged too.
    const TStoredSettings counted = ReadStoredSettings(
        TProfile::FromBytes("[Extension]\nRowCount=2000000\n0=.ogg\n1999999=<...>\n"), {});
    QCOMPARE(counted.Extensions, QStringList{QString()});
    const QStringList folders = ReadExclusionFolders(
        TProfile::FromBytes("[ExclusionFolders]\n2147483647=/a\nRowCount=2147483647\n"));
    QCOMPARE(folders, QStringList{QStringLiteral("/a")});
    QVERIFY2(timer.elapsed() < 2000, "reading a damaged count took long");
}

void TestBadInput::onlyARegularSmallFileIsRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
    QTest::newRow("larger than a few megabytes") << QStringLiteral("large");
}

// Such a "data.ini" used to block the start for ever or eat gigabytes: now the window starts
// with the defaults and says why; the file is left alone at the end.
void TestBadInput::onlyARegularSmallFileIsRead() {
    QFETCH(QString, kind);
    const QString file = m_dir->FilePath(SettingsFileName());
    if (kind == u"fifo") {
        QVERIFY(DiskFixtures::MakeFifo(file));
    } else if (kind == u"zero") {
        if (!QFile::exists(QStringLiteral("/dev/zero")))
            QSKIP("no /dev/zero here");
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
    } else {
        QVERIFY(WriteBytes(file, "[Size]\nNeedSize=77\n;"));
        // Sparse: its size is what counts, not its bytes.
        QFile large(file);
        QVERIFY(large.resize(TProfile::MaxProfileBytes + 1));
    }
    QStringList errors;
    {
        TTestWindow w;
        QCOMPARE(w->State().SourceDir, m_dir->FilePath(QStringLiteral("In")));
        QCoreApplication::processEvents();
        QCOMPARE(w.dialogs->Messages().size(), 1);
        QVERIFY(w.dialogs->Messages().constFirst().startsWith(
            QStringLiteral("Файл настроек не прочитан")));
        QVERIFY(w.dialogs->Messages().constFirst().endsWith(file));
        // Saving over it would lose it (or write into a device): refused with the usual error.
        try {
            SaveStoredSettings(file, TStoredSettings());
            QFAIL("the save reported success");
        } catch (const EWriteError &) {
        }
    }
    QFileInfo info(file);
    if (kind == u"fifo")
        QVERIFY(!info.isFile() && info.exists());
    if (kind == u"large")
        QVERIFY(info.size() > TProfile::MaxProfileBytes);
}

// Everything the save does not write comes back as it was: bytes after a NUL, comments
// anywhere (the last line too), lines without "=", unknown sections and keys.
void TestBadInput::saveKeepsWhatItDoesNotOwn() {
    const QByteArray nul(1, '\0');
    const QByteArray before = "; the first comment\n"
                              "[Path]\n"
                              "DirIn=/old\n"
                              "a line without an equals sign\n"
                              "Mine=kept\n"
                              "; a comment before a section the save rewrites\n"
                              "[Extension]\n"
                              "; a comment inside it\n"
                              "RowCount=2\n0=.mp3\n1=<...>\n"
                              "=a key of no name\n"
                              "[Own] ; after the brackets\n"
                              "Key=value with \xc0 byte\n"
                              "NUL=before" +
                              nul + "after\n" + nul +
                              " a line that begins with NUL\n"
                              "[Unknown]\nk=v\n"
                              "; the last line, a comment";
    const QString file = m_dir->FilePath(QStringLiteral("kept.ini"));
    QVERIFY(WriteBytes(file, before));
    SaveStoredSettings(file, DefaultStoredSettings(QStringLiteral("/prog")));
    const QByteArray after = ReadBytes(file);
    for (const QByteArray &kept :
         {QByteArray("; the first comment"), QByteArray("a line without an equals sign"),
          QByteArray("Mine=kept"), QByteArray("; a comment before a section the save rewrites"),
          QByteArray("; a comment inside it"), QByteArray("=a key of no name"),
          QByteArray("; after the brackets"), QByteArray("Key=value with \xc0 byte"),
          QByteArray("NUL=before" + nul + "after"),
          QByteArray(nul + " a line that begins with NUL"), QByteArray("[Unknown]\nk=v"),
          QByteArray("; the last line, a comment")})
        QVERIFY2(after.contains(kept), kept.constData());
    QVERIFY(after.contains("DirIn=/prog/In"));
    // Read again, the values are what was saved, and later saves change nothing more (the
    // first moves the two sections it writes anew behind the others).
    QCOMPARE(TProfile::FromBytes(after).ReadString(QStringLiteral("Own"), QStringLiteral("NUL"),
                                                   QString()),
             QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
    SaveStoredSettings(file, DefaultStoredSettings(QStringLiteral("/prog")));
    const QByteArray second = ReadBytes(file);
    SaveStoredSettings(file, DefaultStoredSettings(QStringLiteral("/prog")));
    QCOMPARE(NonBlankLines(ReadBytes(file)), NonBlankLines(second));
    QCOMPARE(Sorted(NonBlankLines(second)), Sorted(NonBlankLines(after)));
}

// The atomic save needs a new file beside "data.ini"; where the folder takes none, the file
// is written in place.
void TestBadInput::readOnlyFolderWithWritableFile() {
    QString file;
    std::unique_ptr<TSmallTmpfs> fs;
    if (::geteuid() == 0) {
        // Root writes into any folder; a file system with no free inode takes no new file.
        fs = std::make_unique<TSmallTmpfs>(QStringLiteral("1M,nr_inodes=3"));
        REQUIRE_MOUNTED(*fs);
        file = fs->FilePath(SettingsFileName());
        QVERIFY(WriteBytes(file, "[Path]\nDirIn=/old\n[Mine]\nKey=kept\n"));
        int filler = 0;
        while (MakeFile(fs->FilePath(QStringLiteral("f%1").arg(filler))) && filler < 10)
            ++filler;
        QVERIFY(!QFile(fs->FilePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly));
    } else {
        const QString folder = m_dir->FilePath(QStringLiteral("ro"));
        QVERIFY(MakeDir(folder));
        file = folder + u'/' + SettingsFileName();
        QVERIFY(WriteBytes(file, "[Path]\nDirIn=/old\n[Mine]\nKey=kept\n"));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    TStoredSettings s = DefaultStoredSettings(QStringLiteral("/prog"));
    s.DirIn = QStringLiteral("/new/source");
    s.ExclusionFolders = QStringList(50, QStringLiteral("/a/folder/long/enough/to/grow/the/file"));
    SaveStoredSettings(file, s);
    const QByteArray after = ReadBytes(file);
    QVERIFY(after.contains("DirIn=/new/source"));
    QVERIFY(after.contains("[Mine]\nKey=kept"));
    QCOMPARE(ReadExclusionFolders(TProfile::FromFile(file)).size(), 50);
    if (!fs)
        QFile::setPermissions(QFileInfo(file).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Folders that each link to all the others: every path to one folder used to be walked
// again (9 such folders gave 986,409 rows); now each real folder is listed once.
void TestBadInput::eachRealFolderIsListedOnce() {
    const QString source = m_dir->FilePath(QStringLiteral("src"));
    const int count = 5;
    for (int i = 0; i < count; ++i)
        QVERIFY(MakeFile(source + QStringLiteral("/d%1/f%1.mp3").arg(i), 1));
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
            if (i != j)
                QVERIFY(QFile::link(source + QStringLiteral("/d%1").arg(j),
                                    source + QStringLiteral("/d%1/to%2").arg(i).arg(j)));
    TRecordingVisitor visitor;
    QVERIFY(WalkFolderTree(source, visitor));
    QCOMPARE(visitor.Files.size(), count);
    QCOMPARE(visitor.Folders.size(), count);
    visitor.Files.sort();
    QCOMPARE(visitor.Files.constFirst(), QStringLiteral("f0.mp3"));
}

void TestBadInput::kernelFileSystemsAreNotEntered_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("proc") << QStringLiteral("/proc/sys/kernel/random");
    QTest::newRow("sysfs") << QStringLiteral("/sys/kernel");
    QTest::newRow("devtmpfs") << QStringLiteral("/dev");
}

// A link into the kernel's own file systems used to be followed: a link to "/" took the scan
// through /proc and /sys for minutes.
void TestBadInput::kernelFileSystemsAreNotEntered() {
    QFETCH(QString, target);
    if (!QFileInfo(target).isDir())
        QSKIP("not here");
    const QString source = m_dir->FilePath(QStringLiteral("src"));
    QVERIFY(MakeFile(source + QStringLiteral("/real/a.mp3"), 1));
    QVERIFY(QFile::link(target, source + QStringLiteral("/kernel")));
    // Only where the target really is such a file system (a container may mount /dev as tmpfs).
    if (target == u"/dev") {
        bool devtmpfs = false;
        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        if (mounts.open(QIODevice::ReadOnly))
            for (const QByteArray &line : mounts.readAll().split('\n'))
                devtmpfs = devtmpfs || (line.contains(" /dev ") && line.contains(" - devtmpfs "));
        if (!devtmpfs)
            QSKIP("/dev is no devtmpfs here");
    }
    TRecordingVisitor visitor;
    QVERIFY(WalkFolderTree(source, visitor));
    QCOMPARE(visitor.Folders, QStringList{QStringLiteral("real")});
    QCOMPARE(visitor.Files, QStringList{QStringLiteral("a.mp3")});
    // A walk that starts inside one still lists it.
    if (target.startsWith(u"/proc")) {
        TRecordingVisitor inside;
        QVERIFY(WalkFolderTree(source + QStringLiteral("/kernel"), inside));
        QVERIFY(inside.Files.contains(QStringLiteral("uuid")));
    }
}

// A name with a line break would split into two playlist entries; it is left out and named.
void TestBadInput::playlistLeavesOutNamesWithLineBreaks() {
    const QString music = m_dir->FilePath(QStringLiteral("music"));
    const QStringList paths{music + QStringLiteral("/a.mp3"), music + QStringLiteral("/b\nc.mp3"),
                            music + QStringLiteral("/d\re.mp3"), music + QStringLiteral("/f.mp3")};
    for (const QString &path : paths)
        QVERIFY(MakeFile(path, 1));
    const QString list = m_dir->FilePath(QStringLiteral("list.m3u"));
    TTestWindow w;
    w->State().TargetDir = music;
    SetCopyList(w->CopyGridModel(), paths);
    w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->setChecked(true);
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->setEnabled(true);
    w.dialogs->SaveAnswers.enqueue(list);
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(
        ReadBytes(list),
        (music + QStringLiteral("/a.mp3\r\n") + music + QStringLiteral("/f.mp3\r\n")).toUtf8());
    QCOMPARE(w.dialogs->Messages().size(), 1);
    const QString message = w.dialogs->Messages().constFirst();
    QVERIFY2(message.startsWith(QStringLiteral("Не записано в плейлист: 2\n")),
             qPrintable(message));
    QVERIFY(message.contains(paths[1]));
    QVERIFY(message.contains(paths[2]));
}

// A copy killed part-way leaves its hidden temporary file; the next copy into the folder
// removes it, and only what is such a file that no process holds.
void TestBadInput::staleTemporaryFilesAreRemoved() {
    const QString out = m_dir->FilePath(QStringLiteral("out"));
    const QString source = m_dir->FilePath(QStringLiteral("in/a.mp3"));
    QVERIFY(MakeFile(source, 10));
    QVERIFY(MakeFile(out + QStringLiteral("/.vedalir-stale1.part"), 1000));
    QVERIFY(MakeFile(out + QStringLiteral("/.vedalir-held2.part"), 1000));
    const QStringList others{QStringLiteral(".vedalir-x.partial"), QStringLiteral("user.part"),
                             QStringLiteral(".vedalir-.part"), QStringLiteral(".vedalir-UP.part")};
    for (const QString &name : others)
        QVERIFY(MakeFile(out + u'/' + name, 1));
    QVERIFY(MakeDir(out + QStringLiteral("/.vedalir-dir3.part")));
    QVERIFY(QFile::link(out + QStringLiteral("/.vedalir-held2.part"),
                        out + QStringLiteral("/.vedalir-link4.part")));
    // Another process copying into the folder holds its file locked.
    const int held = ::open(QFile::encodeName(out + QStringLiteral("/.vedalir-held2.part")),
                            O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0);

    const TCopyRunResult result =
        CopyListedFiles(MakeFileList(QStringList{source}, 10), out, false, NoProgressCancel);
    ::close(held);
    QCOMPARE(result.Copied, 1);
    QStringList expected = others;
    expected << QStringLiteral(".vedalir-dir3.part") << QStringLiteral(".vedalir-held2.part")
             << QStringLiteral(".vedalir-link4.part") << QStringLiteral("a.mp3");
    expected.sort();
    QCOMPARE(QDir(out).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             expected);
}

void TestBadInput::temporaryFilesAreLockedWhileOpen() {
    const int dir = ::open(QFile::encodeName(m_dir->Path()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(dir >= 0);
    QByteArray name;
    const int fd = CreateLockedTemporaryFile(dir, name);
    QVERIFY(fd >= 0);
    QVERIFY(name.startsWith(".vedalir-") && name.endsWith(".part"));
    QCOMPARE(RemoveStaleTemporaryFiles(m_dir->Path()), 0);
    QVERIFY(QFile::exists(m_dir->FilePath(QString::fromLatin1(name))));
    ::close(fd);
    QCOMPARE(RemoveStaleTemporaryFiles(m_dir->Path()), 1);
    QVERIFY(!QFile::exists(m_dir->FilePath(QString::fromLatin1(name))));
    ::close(dir);
}

void TestBadInput::messageBoxesShowPlainText_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("message") << 0;
    QTest::newRow("error") << 1;
    QTest::newRow("question") << 2;
}

// A "<" in a size text, a file name or a path was taken as markup.
void TestBadInput::messageBoxesShowPlainText() {
    QFETCH(int, kind);
    const QString text = QStringLiteral("<h1 style=\"color:red\">Добавлен файл</h1> <b>x</b>") +
                         FromNativeName(QByteArray("\xff"));
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    bool seen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen = true;
            format = box->textFormat();
            shown = box->text();
            box->done(QMessageBox::No);
        }
    });
    poll.start(10);
    TQtDialogs dialogs;
    if (kind == 0)
        dialogs.ShowMessage(nullptr, text);
    else if (kind == 1)
        dialogs.ShowError(nullptr, text);
    else
        QVERIFY(!dialogs.Confirm(nullptr, text));
    QVERIFY(seen);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, text.chopped(1) + QChar(QChar::ReplacementCharacter));
}

void TestBadInput::nativeNamesRoundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("song.mp3") << QStringLiteral("song.mp3");
    QTest::newRow("UTF-8") << QByteArray("\xd0\xbf\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f")
                           << QStringLiteral("песня");
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x8e\xb5") << QStringLiteral("🎵");
    QTest::newRow("cp1251") << Cp1251File
                            << QString(QChar(0xDCEF)) + QChar(0xDCE5) + QChar(0xDCF1) +
                                   QChar(0xDCED) + QChar(0xDCFF) + QStringLiteral(".mp3");
    QTest::newRow("cut sequence") << QByteArray("a\xd0") << QStringLiteral("a") + QChar(0xDCD0);
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QString(QChar(0xDCC0)) + QChar(0xDCAF);
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80);
}

void TestBadInput::nativeNamesRoundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FromNativeName(bytes), text);
    QCOMPARE(ToNativeName(text), bytes);
}

// Names in code page 1251 used to be passed over without a word.
void TestBadInput::cp1251NamesAreListedCopiedAndWritten() {
    const QByteArray root = QFile::encodeName(m_dir->Path());
    const QByteArray folder = root + "/src/" + Cp1251Folder;
    QVERIFY(MakeDir(m_dir->FilePath(QStringLiteral("src"))));
    QVERIFY(MakeDir(m_dir->FilePath(QStringLiteral("out"))));
    QVERIFY(MakeRawDir(folder));
    QVERIFY(MakeRawFile(QByteArray(folder + '/' + Cp1251File), "data"));
    const QByteArray outFolder = root + "/out/" + Cp1251Folder;
    const auto removeRaw = qScopeGuard([&] {
        RemoveRawPaths(
            {folder + '/' + Cp1251File, folder, outFolder + '/' + Cp1251File, outFolder});
    });

    TTestWindow w;
    w->State().SourceDir = m_dir->FilePath(QStringLiteral("src"));
    w->State().TargetDir = FromNativeName(QByteArray(root + "/out/" + Cp1251Folder));
    QVERIFY(MakeRawDir(QByteArray(root + "/out/" + Cp1251Folder)));
    w->BuildSourceTree();
    // The tree shows the folder, with replacement marks for the bytes it cannot show.
    const TSelectableNode *rootNode = w.Find<TSelectableTree>(QStringLiteral("ST"))->GetFirstNode();
    QCOMPARE(rootNode->Count(), 1);
    QCOMPARE(ToNativeName(rootNode->Item(0)->Text()), Cp1251Folder);
    w.Find<QAbstractButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(w->FileGridModel().FileCount(), 1);
    const QString listed = w->FileGridModel().CellText(ColName, 0);
    QCOMPARE(ToNativeName(listed), QByteArray(folder + '/' + Cp1251File));
    const QString shown =
        w->FileGridModel().data(w->FileGridModel().index(0, 1), Qt::DisplayRole).toString();
    QVERIFY2(
        shown.endsWith(QString(5, QChar(QChar::ReplacementCharacter)) + QStringLiteral(".mp3")),
        qPrintable(shown));

    // Copied under exactly the same bytes, into a folder of such a name.
    SetCopyList(w->CopyGridModel(), {listed});
    w.Find<QCheckBox>(QStringLiteral("CheckName"))->setChecked(false);
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->setEnabled(true);
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(CountsOf(w.dialogs->Messages()), QStringList{AllCopied(1)});
    struct stat st {};
    QCOMPARE(::stat(QByteArray(root + "/out/" + Cp1251Folder + '/' + Cp1251File).constData(), &st),
             0);
    QCOMPARE(st.st_size, 4);

    // The playlist holds the path's own bytes.
    const QString list = m_dir->FilePath(QStringLiteral("list.m3u"));
    w.Find<QCheckBox>(QStringLiteral("CheckWinAmp"))->setChecked(true);
    w.dialogs->SaveAnswers.enqueue(list);
    w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->click();
    QVERIFY(w.WaitIdle());
    QCOMPARE(ReadBytes(list), QByteArray(folder + '/' + Cp1251File + "\r\n"));
}

// An unmarked folder of such a name is stored with its own bytes and unmarked again after a
// restart.
void TestBadInput::cp1251FolderStaysUnmarkedAfterRestart_data() {
    QTest::addColumn<QString>("parent"); // where the folder lies, below the source folder
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("at the top") << QString() << Cp1251Folder;
    QTest::newRow("one level down") << QStringLiteral("plain") << Cp1251Folder;
    QTest::newRow("capital A") << QString() << QByteArray("\xC0\xEB\xFC\xE1\xEE\xEC");
}

// Such a folder, unmarked, comes back unmarked at the next start, and the scan then leaves out
// its files alone.
void TestBadInput::cp1251FolderStaysUnmarkedAfterRestart() {
    QFETCH(QString, parent);
    QFETCH(QByteArray, folder);
    const QString source = m_dir->FilePath(QStringLiteral("src"));
    // A second folder beside it keeps its parent partly marked.
    QVERIFY(MakeDir(source + QStringLiteral("/plain/other")));
    const QString parentDir = parent.isEmpty() ? source : source + u'/' + parent;
    const QByteArray rawFolder = QFile::encodeName(parentDir) + '/' + folder;
    QVERIFY(MakeRawDir(rawFolder));
    QVERIFY(MakeRawFile(rawFolder + '/' + Cp1251File, "0123456789"));
    const auto removeRaw = qScopeGuard([&] {
        RemoveRawPaths({rawFolder + '/' + Cp1251File, rawFolder});
    });
    QVERIFY(MakeFile(parentDir + QStringLiteral("/beside.mp3"), 10));
    QVERIFY(MakeFile(source + QStringLiteral("/top.mp3"), 10));
    const QString name = FromNativeName(folder);
    const QString treePath = (parent.isEmpty() ? source : source + u'*' + parent) + u'*' + name;
    {
        TTestWindow w;
        w.dialogs->FolderAnswers << source;
        w->ButDirInClick();
        const auto *tree = w.Find<TSelectableTree>(QStringLiteral("ST"));
        if (!parent.isEmpty())
            FindNodeByTreePath(source + u'*' + parent, u'*', tree)->SetExpanded(true);
        TSelectableNode *node = FindNodeByTreePath(treePath, u'*', tree);
        QVERIFY(node);
        node->SetSelectionState(TSelectionState::Unmarked);
    }
    QVERIFY(ReadBytes(SettingsFileName()).contains(QByteArray("1=" + rawFolder + '\n')));
    TTestWindow w;
    const TSelectableTree *tree = w.Find<TSelectableTree>(QStringLiteral("ST"));
    // The marks follow the window's showing, once the event loop has run.
    QTRY_VERIFY(FindNodeByTreePath(treePath, u'*', tree));
    QTRY_COMPARE(FindNodeByTreePath(treePath, u'*', tree)->SelectionState(),
                 TSelectionState::Unmarked);
    QCOMPARE(FindNodeByTreePath(source + QStringLiteral("*plain"), u'*', tree)->SelectionState(),
             parent.isEmpty() ? TSelectionState::Marked : TSelectionState::PartlyMarked);
    w.Find<QAbstractButton>(QStringLiteral("ButList"))->click();
    QVERIFY(w.WaitIdle());
    QStringList listed = w->FileGridModel().List().Paths();
    listed.sort();
    QCOMPARE(listed, (QStringList{parentDir + QStringLiteral("/beside.mp3"),
                                  source + QStringLiteral("/top.mp3")}));
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
