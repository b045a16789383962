// SPDX-License-Identifier: GPL-3.0-or-later
// Filling a device: the options on the settings page, the limit from the destination's free
// space, names that FAT, exFAT and NTFS accept, and the playlist beside the copies.
#include "app/filelistmodel.h"
#include "core/platform/filesystem.h"
#include "core/writing/devicefit.h"
#include "core/writing/writer.h"
#include "tests/support/closingwords.h"
#include "tests/support/exfatimage.h"
#include "tests/support/filelists.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"
#include "tests/support/testfiles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <optional>
#include <vector>

#include <sys/statvfs.h>

namespace {

// The full text of the one dialog that drawWithoutDestination expects, compared character for
// character.
const QString WrongTarget = QStringLiteral("Указана неверная конечная папка!");

// A list of files as the scan leaves it: their paths with their exact sizes on disk.
TFileList ListOf(const QStringList &paths) {
    // QFileInfo::size() gives 0 for a file that does not exist, so a path that was never written
    // enters the list as an empty file and raises no error here.
    std::vector<TTestFile> files;
    for (const QString &path : paths)
        files.emplace_back(path, QFileInfo(path).size());
    return MakeFileList(files);
}

// Bytes in use and bytes free for users on the file system of a folder.
struct TUsage {
    // Both counts stay 0 when the file system cannot be read, so zeros may also mean that
    // statvfs() failed.
    qint64 used = 0;
    qint64 available = 0;
};
TUsage UsageOf(const QString &folder) {
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &vfs) != 0)
        return {};
    // statvfs() counts its blocks in units of f_frsize; f_bsize is only the preferred size for
    // reading and writing and may differ.
    const auto unit = static_cast<qint64>(vfs.f_frsize);
    // The two counts come from different fields. f_bfree includes blocks reserved for root, so
    // subtracting it leaves what is really occupied, while f_bavail leaves the reserve out and
    // gives what an ordinary user can still write.
    return {static_cast<qint64>(vfs.f_blocks - vfs.f_bfree) * unit,
            static_cast<qint64>(vfs.f_bavail) * unit};
}

} // namespace

// Most tests here drive the main window through its controls by object name and let scripted
// dialogs answer for the user; the rest call the naming and copying functions directly. QtTest
// runs init() and cleanup() around each test function and each data row, so no row sees another's
// files. Tests that need a file system of a known size or type mount one of their own, and the
// REQUIRE_ macros stand right after the mount, before its path is used.
class TestDevice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sizes are compared as text with a decimal comma, such as "4,19", so the locale must be fixed
    // before the first window is built.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    // QtTest calls this after a failed or skipped test too, so the temporary folder is let go in
    // those cases as well.
    void cleanup() { m_dir.reset(); }

    void optionsAreStoredAndReset();
    void sizeFieldShowsTheFreeSpace();
    void drawWithoutDestination();
    void fillTheFreeSpace_data();
    void fillTheFreeSpace();

    void dosFileName_data();
    void dosFileName();
    void dosNamedTypes_data();
    void dosNamedTypes();
    void namesOnExfat();

    void devicePlaylist();

private:
    // Source files of the given sizes, "track N.mp3", in the folder "in".
    QStringList MakeSources(const QList<qint64> &sizes) const;

    // A pointer, because the folder is made anew in init() and dropped in cleanup() while the test
    // object lives on through the whole run.
    std::unique_ptr<TTempCurrentDir> m_dir;
};

// Returns an empty list as soon as one file cannot be written, so a caller can detect the failure
// by comparing the number of paths with the number of sizes.
QStringList TestDevice::MakeSources(const QList<qint64> &sizes) const {
    QStringList paths;
    for (int i = 0; i < sizes.size(); ++i) {
        paths << m_dir->FilePath(QStringLiteral("in/track %1.mp3").arg(i + 1));
        // Each file repeats one letter, which starts over after 26 files. The sizes {10, 20} give
        // "track 1.mp3" with ten "a" and "track 2.mp3" with twenty "b".
        QByteArray bytes(sizes[i], 'a' + static_cast<char>(i % 26));
        if (!WriteAll(paths.constLast(), bytes))
            return {};
    }
    return paths;
}

// One window saves the options and a second one loads them, so what is checked after loading can
// only have come through the file. The inner block destroys the first window before the second is
// built.
void TestDevice::optionsAreStoredAndReset() {
    const QString file = m_dir->FilePath(QStringLiteral("device.ini"));
    const QStringList boxes = {QStringLiteral("CheckFill"), QStringLiteral("CheckFreeSpace"),
                               QStringLiteral("CheckDevicePlaylist")};
    {
        TTestWindow w;
        w->State().TargetDir = m_dir->Path();
        // The size goes in before CheckFreeSpace is ticked, because that option turns the field
        // read-only and puts the free space in it. The file must still get the typed 700.
        w.Find<QLineEdit>(QStringLiteral("NeedSize"))->setText(QStringLiteral("700"));
        for (const QString &name : boxes) {
            QVERIFY(!w.Find<QCheckBox>(name)->isChecked()); // off by default
            w.Find<QCheckBox>(name)->setChecked(true);
        }
        w->SaveSettings(file);
    }
    const QByteArray text = ReadAll(file);
    // Each expected piece joins the section's header to its key, so the key has to be the first in
    // its section. The closing line break keeps a longer value such as 7000 from matching.
    for (const QByteArray &line :
         {QByteArray("[Fill]\nCheckFill=1\n"), QByteArray("[FreeSpace]\nCheckFreeSpace=1\n"),
          QByteArray("[DevicePlaylist]\nCheckDevicePlaylist=1\n"),
          QByteArray("[Size]\nNeedSize=700\n")})
        QVERIFY2(text.contains(line), line.constData());

    TTestWindow w;
    w->LoadSettings(file);
    auto *needSize = w.Find<QLineEdit>(QStringLiteral("NeedSize"));
    for (const QString &name : boxes)
        QVERIFY(w.Find<QCheckBox>(name)->isChecked());
    // Nobody clicked the box in this window: loading alone must also lock the size field.
    QVERIFY(needSize->isReadOnly());

    // The answer is queued before the click, since the reset asks for confirmation while the click
    // is still being handled.
    w.dialogs->ConfirmAnswers.enqueue(true);
    w.Find<QAbstractButton>(QStringLiteral("ButResetDefault"))->click();
    for (const QString &name : boxes)
        QVERIFY(!w.Find<QCheckBox>(name)->isChecked());
    QVERIFY(!needSize->isReadOnly());
    // The reset brings back the default size, neither the loaded 700 nor the free space.
    QCOMPARE(needSize->text(), QStringLiteral("1000"));
}

void TestDevice::sizeFieldShowsTheFreeSpace() {
    TSmallTmpfs fs(QStringLiteral("4M"));
    REQUIRE_MOUNTED(fs);
    TTestWindow w;
    w->State().TargetDir = fs.Path();
    auto *needSize = w.Find<QLineEdit>(QStringLiteral("NeedSize"));
    // Typed while the field is still editable; this is the value that must survive both the saving
    // and the unticking below.
    needSize->setText(QStringLiteral("250"));
    auto *freeSpace = w.Find<QCheckBox>(QStringLiteral("CheckFreeSpace"));
    freeSpace->setChecked(true);
    QVERIFY(needSize->isReadOnly());
    // The field counts in millions of bytes: 4 × 1,048,576 = 4,194,304 bytes, which is 4.194304
    // and shows as 4,19.
    QCOMPARE(needSize->text(), QStringLiteral("4,19")); // 4 MiB, rounded down
    // The settings file keeps the size that was typed.
    w->SaveSettings(m_dir->FilePath(QStringLiteral("s.ini")));
    QVERIFY(ReadAll(m_dir->FilePath(QStringLiteral("s.ini"))).contains("NeedSize=250\n"));
    // Another destination shows its own free space.
    QVERIFY(fs.Fill(QStringLiteral("filler")));
    // The same folder is chosen again, now full. The text can only change to 0,00 if choosing a
    // destination measures the space anew.
    w.dialogs->FolderAnswers << fs.Path();
    w->ButDirOutClick();
    QCOMPARE(needSize->text(), QStringLiteral("0,00"));
    freeSpace->setChecked(false);
    QVERIFY(!needSize->isReadOnly());
    QCOMPARE(needSize->text(), QStringLiteral("250"));
}

void TestDevice::drawWithoutDestination() {
    TTestWindow w;
    // A folder that is never created, so the draw has no free space to measure.
    w->State().TargetDir = m_dir->FilePath(QStringLiteral("gone"));
    const QStringList paths = MakeSources({10, 20});
    w->FileGridModel().SetList(ListOf(paths));
    // The copy list starts with the second file alone, 20 bytes. A draw that cleared or replaced
    // the list before checking the destination would change its paths or its total.
    w->CopyGridModel().SetList(ListOf({paths[1]}));
    auto *copyButton = w.Find<QAbstractButton>(QStringLiteral("ButCopy"));
    copyButton->setEnabled(true);
    w.Find<QCheckBox>(QStringLiteral("CheckFreeSpace"))->setChecked(true);
    // Read after the option is ticked, so the comparison at the end concerns the draw alone and
    // not the effect of the box.
    const QString sizeText = w.Find<QLineEdit>(QStringLiteral("NeedSize"))->text();

    w->ButTrelikClick();
    QVERIFY(w.WaitIdle());

    // Comparing the whole list of messages also rules out a second dialog after the first.
    QCOMPARE(w.dialogs->Messages(), QStringList{WrongTarget});
    // The copy list stays as it was.
    QCOMPARE(w->CopyGridModel().List().Paths(), QStringList{paths[1]});
    QCOMPARE(w->CopyGridModel().TotalBytes(), 20);
    QVERIFY(copyButton->isEnabled());
    QCOMPARE(w.Find<QLineEdit>(QStringLiteral("NeedSize"))->text(), sizeText);
}

void TestDevice::fillTheFreeSpace_data() {
    QTest::addColumn<bool>("exfat");
    QTest::addColumn<bool>("playlist");
    QTest::newRow("tmpfs, copies alone") << false << false;
    QTest::newRow("tmpfs, with the playlist") << false << true;
    QTest::newRow("exFAT, with the playlist") << true << true;
}

void TestDevice::fillTheFreeSpace() {
    // Files of a few hundred KB, far more than an 8 MB file system holds: a draw with both
    // options, then "Записать!", fills it with no file failing for lack of room.
    QFETCH(bool, exfat);
    QFETCH(bool, playlist);
    // Only one of the two is filled, so a row mounts just the file system it needs. Both are
    // declared before the window and are therefore destroyed after it, which keeps the destination
    // mounted as long as the window lives.
    std::optional<TSmallTmpfs> tmpfs;
    std::optional<TExfatImage> exfatImage;
    QString target;
    if (exfat) {
        exfatImage.emplace(8 * 1024 * 1024);
        REQUIRE_EXFAT(*exfatImage);
        target = exfatImage->Path();
    } else {
        tmpfs.emplace(QStringLiteral("8M"));
        REQUIRE_MOUNTED(*tmpfs);
        target = tmpfs->Path();
    }
    QList<qint64> sizes;
    // Sizes run from 100,000 to 399,999 bytes without a pattern that would pack neatly: file 1 has
    // 107,919 bytes, and file 38 wraps round to 100,922. The first 38 files alone make 9,367,057
    // bytes, more than the 8,388,608 of the whole file system, so the draw has to choose.
    for (int i = 0; i < 80; ++i)
        sizes << 100000 + (i * 7919) % 300000;
    const QStringList paths = MakeSources(sizes);
    // Stops here if a source could not be written, since MakeSources() then returns no paths.
    QCOMPARE(paths.size(), sizes.size());
    // Measured on the fresh file system. Only the growth in used space counts later, so what the
    // file system takes for itself is not credited to the copies.
    const qint64 freeBefore = UsageOf(target).available;
    const qint64 usedBefore = UsageOf(target).used;

    TTestWindow w;
    w->State().TargetDir = target;
    w->FileGridModel().SetList(ListOf(paths));
    for (const QString &name : {QStringLiteral("CheckFill"), QStringLiteral("CheckFreeSpace")})
        w.Find<QCheckBox>(name)->setChecked(true);
    w.Find<QCheckBox>(QStringLiteral("CheckDevicePlaylist"))->setChecked(playlist);
    w->ButTrelikClick();
    // The draw must be over before copying starts, because the copies are made from the list it
    // leaves.
    QVERIFY(w.WaitIdle());
    QVERIFY(w.Find<QAbstractButton>(QStringLiteral("ButCopy"))->isEnabled());
    w->ButCopyClick();
    QVERIFY(w.WaitIdle());

    QVERIFY2(CountsOf(w.dialogs->Messages()) ==
                 QStringList{AllCopied(w->CopyGridModel().FileCount())},
             qPrintable(w.dialogs->Messages().join(u'\n')));
    const qint64 used = UsageOf(target).used - usedBefore;
    // Whole-number form of "at least 97 percent": with 8,000,000 bytes free, 7,760,000 must be
    // taken. Usage is counted in blocks, so the room lost by rounding files up to blocks counts as
    // filled.
    QVERIFY2(used * 100 >= freeBefore * 97,
             qPrintable(QStringLiteral("%1 of %2 bytes").arg(used).arg(freeBefore)));
    const int copies = w->CopyGridModel().FileCount();
    // One entry for each listed file means that no copy replaced another and nothing else was left
    // behind; the playlist adds one.
    QCOMPARE(EntriesOf(target).size(), copies + (playlist ? 1 : 0));
    QCOMPARE(QFile::exists(target + QStringLiteral("/playlist.m3u8")), playlist);
}

void TestDevice::dosFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clean");
    const QString longStem(300, u'я');
    QTest::newRow("valid as it is")
        << QStringLiteral("01 Песня.mp3") << QStringLiteral("01 Песня.mp3");
    QTest::newRow("every character that is refused")
        << QStringLiteral("a<b>c:d\"e\\f|g?h*i.mp3") << QStringLiteral("a_b_c_d_e_f_g_h_i.mp3");
    // The dot ends the hexadecimal escape, so \x1f is a single character. Each control character
    // becomes one underscore.
    QTest::newRow("control characters")
        << QStringLiteral("a\tb\nc\x1f.mp3") << QStringLiteral("a_b_c_.mp3");
    // Dots and blanks are removed from the end in any mixture, not just one kind or one character.
    QTest::newRow("trailing dots and blanks")
        << QStringLiteral("name. . ") << QStringLiteral("name");
    QTest::newRow("nothing left") << QStringLiteral(" ..") << QStringLiteral("_");
    QTest::newRow("device name") << QStringLiteral("CON") << QStringLiteral("CON_");
    // The device name is what stands before the first dot, in any letter case, so the underscore
    // goes there and not before the last extension.
    QTest::newRow("device name with an extension")
        << QStringLiteral("nul.tar.gz") << QStringLiteral("nul_.tar.gz");
    // A blank before the dot does not make the name harmless; it is kept and the underscore
    // follows it.
    QTest::newRow("device name and blank")
        << QStringLiteral("Com1 .mp3") << QStringLiteral("Com1 _.mp3");
    QTest::newRow("LPT9") << QStringLiteral("LPT9.txt") << QStringLiteral("LPT9_.txt");
    QTest::newRow("COM0 is no device") << QStringLiteral("COM0.txt") << QStringLiteral("COM0.txt");
    QTest::newRow("CONSOLE is no device")
        << QStringLiteral("CONSOLE.mp3") << QStringLiteral("CONSOLE.mp3");
    // The stem gives way, not the extension: 300 + 5 characters are cut to 250 + 5 = 255.
    QTest::newRow("too long keeps its extension")
        << longStem + QStringLiteral(".flac") << longStem.left(250) + QStringLiteral(".flac");
    QTest::newRow("too long without extension") << longStem << longStem.left(255);
    const QString emoji = QStringLiteral("😀");
    QTest::newRow("a surrogate pair is not split")
        << QString(253, u'a') + emoji + QStringLiteral(".mp3")
        << QString(251, u'a') + QStringLiteral(".mp3");
}

void TestDevice::dosFileName() {
    QFETCH(QString, name);
    QFETCH(QString, clean);
    QCOMPARE(DosFileName(name), clean);
    // QString::size() counts UTF-16 units, so that is the unit the limit is held in.
    QVERIFY(DosFileName(name).size() <= MaxDosNameLength);
}

void TestDevice::dosNamedTypes_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("dos");
    // Plain "fuseblk" counts as a DOS-named type, while plain "fuse" in the next list does not.
    for (const char *type : {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "fuse.exfat",
                             "fuseblk.exfat", "fuse.ntfs-3g", "fuse.lowntfs-3g", "fuse.fusefat"})
        QTest::newRow(type) << QString::fromLatin1(type) << true;
    // "fuse.fat32x" shows that a type which merely contains "fat" is not enough.
    for (const char *type : {"ext4", "tmpfs", "btrfs", "fuse.sshfs", "fuse", "nfs4", "fuse.fat32x"})
        QTest::newRow(type) << QString::fromLatin1(type) << false;
}

void TestDevice::dosNamedTypes() {
    QFETCH(QString, type);
    QFETCH(bool, dos);
    QCOMPARE(IsDosNamedType(type), dos);
}

void TestDevice::namesOnExfat() {
    TExfatImage fs(16 * 1024 * 1024);
    REQUIRE_EXFAT(fs);
    QVERIFY(HasDosNames(fs.Path()));
    QVERIFY(!HasDosNames(m_dir->Path()));

    // The sources lie in the temporary folder, which accepts these names as they are. Each file's
    // content is its own name, so a renamed copy can be traced to its source.
    const QStringList names = {QStringLiteral("a?b: c.mp3"), QStringLiteral("CON.mp3"),
                               QStringLiteral("Track.MP3"), QStringLiteral("end. ")};
    QStringList sources;
    for (const QString &name : names) {
        sources << m_dir->FilePath(QStringLiteral("in/") + name);
        QVERIFY(WriteAll(sources.constLast(), name.toUtf8()));
    }
    // A file that differs from a listed name only in letter case is there already.
    QVERIFY(WriteAll(fs.FilePath(QStringLiteral("track.mp3")), "the user's"));
    const TCopyRunResult result = CopyListedFiles(
        ListOf(sources), fs.Path(), false,
        [](const QString &, const QString &, qint32, qint32, qint32) { return true; });
    // "a?b: c.mp3", "CON.mp3" and "end. " are copied under cleaned names. "Track.MP3" is skipped,
    // because exFAT ignores letter case and finds "track.mp3" in its place.
    QCOMPARE(result.Copied, 3);
    QCOMPARE(result.Skipped, 1);
    QCOMPARE(result.Failed, 0);
    // Capitals sort before small letters here, which puts "CON_.mp3" first.
    QCOMPARE(EntriesOf(fs.Path()),
             (QStringList{QStringLiteral("CON_.mp3"), QStringLiteral("a_b_ c.mp3"),
                          QStringLiteral("end"), QStringLiteral("track.mp3")}));
    QCOMPARE(ReadAll(fs.FilePath(QStringLiteral("track.mp3"))), QByteArray("the user's"));
    QCOMPARE(ReadAll(fs.FilePath(QStringLiteral("CON_.mp3"))), QByteArray("CON.mp3"));
}

void TestDevice::devicePlaylist() {
    const QString target = m_dir->FilePath(QStringLiteral("out"));
    QVERIFY(MakeDir(target));
    const QStringList paths = MakeSources({5, 6, 7, 8});
    QVERIFY(WriteAll(m_dir->FilePath(QStringLiteral("in/Ёлка.mp3")), "ёлка"));
    // The place in this list gives the number in the copy's name: "Ёлка" is third, so track 3
    // becomes "4 track 3.mp3" and track 4 becomes "5 track 4.mp3".
    const QStringList listed = {paths[0], paths[1], m_dir->FilePath(QStringLiteral("in/Ёлка.mp3")),
                                paths[2], paths[3]};
    // Track 2 was copied by an earlier run: it is that very file and still plays. Track 3's
    // name holds another file, which is no part of this run.
    QVERIFY(QFile::copy(paths[1], target + QStringLiteral("/2 track 2.mp3")));
    // Five bytes where the source has seven, so this cannot pass for an earlier copy of track 3.
    QVERIFY(WriteAll(target + QStringLiteral("/4 track 3.mp3"), "other"));
    // A playlist of that name is the user's and stays.
    QVERIFY(WriteAll(target + QStringLiteral("/playlist.m3u8"), "mine"));

    TTestWindow w;
    w->State().TargetDir = target;
    w->CopyGridModel().SetList(ListOf(listed));
    // This option puts the numbers before the names; the files prepared above already carry them.
    w.Find<QCheckBox>(QStringLiteral("CheckName"))->setChecked(true);
    w.Find<QCheckBox>(QStringLiteral("CheckDevicePlaylist"))->setChecked(true);
    w->ButCopyClick();
    QVERIFY(w.WaitIdle());

    QCOMPARE(ReadAll(target + QStringLiteral("/playlist.m3u8")), QByteArray("mine"));
    const QByteArray bytes = ReadAll(target + QStringLiteral("/playlist 2.m3u8"));
    // Number 4 is missing because its name belongs to the other file, and the later numbers do not
    // close the gap. The names are relative to the playlist, in UTF-8 with no byte order mark, and
    // each line ends in CR LF.
    QCOMPARE(bytes, QString(QStringLiteral("1 track 1.mp3\r\n2 track 2.mp3\r\n3 Ёлка.mp3\r\n"
                                           "5 track 4.mp3\r\n"))
                        .toUtf8());
    // Splitting at the line feed leaves the carriage return on each line, which chopped(1) takes
    // off, and an empty piece after the last line, which is passed over.
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.isEmpty())
            QVERIFY(QFile::exists(target + u'/' + QString::fromUtf8(line.chopped(1))));
    }
    QVERIFY(w.dialogs->Messages().constFirst().startsWith(QStringLiteral("Готово\n")));
}

QTEST_MAIN(TestDevice)
#include "tst_device.moc"
