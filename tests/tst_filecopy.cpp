// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/filecopy.h"
#include "core/platform/syncfs.h"
#include "core/platform/systemtext.h"
#include "core/platform/writebehind.h"
#include "tests/support/exfatimage.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/testenv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/statvfs.h>
#include <unistd.h>

// Runs CopyFileNoReplace against real folders and judges it by its result and by what is left on
// disk, then does the same for TWriteBehind, SyncFileSystemOf and TSystemTextFile. Most of the
// copy tests take their rows from AddMethodRows, so one set of expectations has to hold for each
// listed combination of copying methods. A test builds its input in a temporary folder that exists
// only for that row, copies, and then compares outcome, content and folder listing. The metatype
// declaration lets a set of methods be stored in a test table and fetched from it.
Q_DECLARE_METATYPE(TFileCopyMethods)

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so only a
// comparison with non-empty data also proves that the file is there.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates a file already under the name. A short write counts as failure.
bool WriteAll(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Some megabytes of bytes that differ from each other, so that a misplaced block shows.
QByteArray Pattern(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The first term repeats every 256 bytes, so alone it would make all blocks of 4096 bytes
    // equal; the second shifts each block by one. Byte 0 is 0, while byte 4096 is (28672 + 1) &
    // 0xff = 1.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    return bytes;
}

// Counts the entries that Linux keeps in /proc for this process's open descriptors. The number
// means something only against an earlier count, since the process holds some descriptors anyway.
int OpenDescriptors() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size());
}

// Hidden entries are included so that a leftover temporary file with a leading dot would show too.
// Sorting by name makes the list comparable as a whole. A folder that does not exist also gives an
// empty list.
QStringList EntriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

TFileCopyMethods Methods(bool copyFileRange, bool sendFile, bool renameNoReplace, bool hardLink,
                         bool placeholder = true) {
    TFileCopyMethods methods;
    methods.CopyFileRange = copyFileRange;
    methods.SendFile = sendFile;
    methods.RenameNoReplace = renameNoReplace;
    methods.HardLink = hardLink;
    methods.Placeholder = placeholder;
    return methods;
}

void AddMethodRows() {
    QTest::addColumn<TFileCopyMethods>("methods");
    QTest::newRow("kernel copy, no-replace move") << TFileCopyMethods{};
    QTest::newRow("sendfile") << Methods(false, true, true, true);
    QTest::newRow("read and write") << Methods(false, false, true, true);
    QTest::newRow("link instead of move") << Methods(true, true, false, true);
    QTest::newRow("empty file first, then the move over it")
        << Methods(true, true, false, false, true);
    QTest::newRow("empty file first, with read and write")
        << Methods(false, false, false, false, true);
    QTest::newRow("exclusive create, neither move nor link")
        << Methods(true, true, false, false, false);
    QTest::newRow("exclusive create with read and write")
        << Methods(false, false, false, false, false);
}

// The way left where a file system neither moves without replacing nor links.
TFileCopyMethods PlaceholderOnly() {
    return Methods(true, true, false, false, true);
}

// Whether the progress reported only ever grows and ends at the size: the data was written once.
bool WrittenOnce(const QList<qint64> &reported, qint64 size) {
    return !reported.isEmpty() && reported.last() == size &&
           std::is_sorted(reported.begin(), reported.end());
}

qint64 FreeBytes(const QString &folder) {
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &vfs) != 0)
        return -1;
    return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
}

} // namespace

class TestFileCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every data row, so rows can reuse the same file names without
    // meeting the target of an earlier row.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void copiesDataAndTime_data() { AddMethodRows(); }
    void copiesDataAndTime();
    void neverReplacesAnExistingFile_data() { AddMethodRows(); }
    void neverReplacesAnExistingFile();
    void failuresLeaveNothingBehind_data();
    void failuresLeaveNothingBehind();
    void fullDiskLeavesNoFileUnderTheName_data() { AddMethodRows(); }
    void fullDiskLeavesNoFileUnderTheName();
    void nameTakenBetweenTheSteps_data();
    void nameTakenBetweenTheSteps();
    void leftoversOfAKilledCopy();
    void exfatWritesEachFileOnce();
    void exfatLeavesTakenNamesAlone();
    void exfatFullImageLeavesNothing();
    void writeBehind_data() { AddMethodRows(); }
    void writeBehind();
    void syncOfTheTargetsFileSystem();
    void systemTextLines();

private:
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    // Set only between init and cleanup, so Path must not be called outside a running test.
    // Resetting it deletes the folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileCopy::copiesDataAndTime() {
    QFETCH(TFileCopyMethods, methods);
    // The extra 17 bytes make the length no multiple of a block, so the copy has to handle a
    // partial tail.
    const QByteArray data = Pattern(3 * 1024 * 1024 + 17);
    QVERIFY(MakeDir(Path(QStringLiteral("out"))));
    QVERIFY(WriteAll(Path(QStringLiteral("song.mp3")), data));
    // A moment in 2001, far from the time of the test run, so the target can show it only if the
    // copy carried it over.
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1'000'000'000);
    {
        // setFileTime needs an open file; the scope closes it before the copy starts.
        QFile source(Path(QStringLiteral("song.mp3")));
        QVERIFY(source.open(QIODevice::ReadWrite));
        QVERIFY(source.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    const QString target = Path(QStringLiteral("out/01 song.mp3"));
    const TFileCopyResult result =
        CopyFileNoReplace(Path(QStringLiteral("song.mp3")), target, methods);
    QCOMPARE(result.outcome, TFileCopyResult::Copied);
    QVERIFY(result.Reason.isEmpty());
    QVERIFY(ReadAll(target) == data);
    QCOMPARE(QFileInfo(target).lastModified(), modified);
    // No temporary file is left beside the copy.
    QCOMPARE(EntriesOf(Path(QStringLiteral("out"))), QStringList{QStringLiteral("01 song.mp3")});

    // An empty file is copied as well.
    QVERIFY(MakeFile(Path(QStringLiteral("empty.mp3"))));
    QCOMPARE(CopyFileNoReplace(Path(QStringLiteral("empty.mp3")),
                               Path(QStringLiteral("out/empty.mp3")), methods)
                 .outcome,
             TFileCopyResult::Copied);
    QVERIFY(QFileInfo::exists(Path(QStringLiteral("out/empty.mp3"))));
}

void TestFileCopy::neverReplacesAnExistingFile() {
    QFETCH(TFileCopyMethods, methods);
    QVERIFY(WriteAll(Path(QStringLiteral("new.mp3")), "new content"));
    QVERIFY(MakeDir(Path(QStringLiteral("out"))));
    QVERIFY(WriteAll(Path(QStringLiteral("out/new.mp3")), "the user's file"));

    const TFileCopyResult result = CopyFileNoReplace(Path(QStringLiteral("new.mp3")),
                                                     Path(QStringLiteral("out/new.mp3")), methods);
    QCOMPARE(result.outcome, TFileCopyResult::TargetExists);
    QCOMPARE(ReadAll(Path(QStringLiteral("out/new.mp3"))), QByteArray("the user's file"));
    QCOMPARE(EntriesOf(Path(QStringLiteral("out"))), QStringList{QStringLiteral("new.mp3")});

    // A link under the name counts as a file there, even one that leads nowhere.
    QVERIFY(QFile::link(Path(QStringLiteral("nowhere")), Path(QStringLiteral("out/link.mp3"))));
    // QFileInfo::exists follows links and would report this name as free, so a check of that kind
    // would not give TargetExists here.
    QCOMPARE(CopyFileNoReplace(Path(QStringLiteral("new.mp3")),
                               Path(QStringLiteral("out/link.mp3")), methods)
                 .outcome,
             TFileCopyResult::TargetExists);
    // Writing through the link would have created the file it points to.
    QVERIFY(!QFileInfo::exists(Path(QStringLiteral("nowhere"))));
}

// Both paths are relative to the temporary folder, and the error is the errno value whose system
// text must come back as the reason.
void TestFileCopy::failuresLeaveNothingBehind_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("error");
    QTest::newRow("source missing") << "gone.mp3"
                                    << "out/gone.mp3" << ENOENT;
    // The test itself creates "out", so this source exists but is a directory.
    QTest::newRow("source is a folder") << "out"
                                        << "out/folder" << EISDIR;
    QTest::newRow("target folder missing") << "song.mp3"
                                           << "nowhere/song.mp3" << ENOENT;
    // 300 characters exceed the 255 bytes that Linux file systems commonly allow for one name.
    QTest::newRow("name too long")
        << "song.mp3" << QStringLiteral("out/") + QString(300, u'x') << ENAMETOOLONG;
}

void TestFileCopy::failuresLeaveNothingBehind() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, error);
    QVERIFY(MakeFile(Path(QStringLiteral("song.mp3")), 1000));
    QVERIFY(MakeDir(Path(QStringLiteral("out"))));

    // No methods are passed, so this covers the default set only.
    const TFileCopyResult result = CopyFileNoReplace(Path(source), Path(target));
    QCOMPARE(result.outcome, TFileCopyResult::Failed);
    QCOMPARE(result.Reason, qt_error_string(error));
    QVERIFY(EntriesOf(Path(QStringLiteral("out"))).isEmpty());
}

void TestFileCopy::fullDiskLeavesNoFileUnderTheName() {
    QFETCH(TFileCopyMethods, methods);
    TSmallTmpfs disk(QStringLiteral("1m"));
    REQUIRE_MOUNTED(disk);
    // The sources lie outside the small disk, so only the target side can run out of room: 2 MiB
    // cannot fit into 1 MiB, 200 KiB can.
    QVERIFY(WriteAll(Path(QStringLiteral("big.mp3")), Pattern(2 * 1024 * 1024)));
    QVERIFY(WriteAll(Path(QStringLiteral("small.mp3")), Pattern(200 * 1024)));

    const TFileCopyResult big = CopyFileNoReplace(
        Path(QStringLiteral("big.mp3")), disk.FilePath(QStringLiteral("big.mp3")), methods);
    QCOMPARE(big.outcome, TFileCopyResult::Failed);
    QCOMPARE(big.Reason, qt_error_string(ENOSPC));
    QVERIFY(EntriesOf(disk.Path()).isEmpty());

    // The room that the failed copy took is free again.
    QCOMPARE(CopyFileNoReplace(Path(QStringLiteral("small.mp3")),
                               disk.FilePath(QStringLiteral("small.mp3")), methods)
                 .outcome,
             TFileCopyResult::Copied);
    QCOMPARE(EntriesOf(disk.Path()), QStringList{QStringLiteral("small.mp3")});
}

// What another program may do to the name in the moment between the empty file made under it and
// the move over it, and what the copy then finds.
using TOtherProgram = std::function<void(const QString &target)>;
Q_DECLARE_METATYPE(TOtherProgram)

void TestFileCopy::nameTakenBetweenTheSteps_data() {
    QTest::addColumn<TOtherProgram>("otherProgram");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("left"); // under the name afterwards; "/" for a folder

    QTest::newRow("nothing") << TOtherProgram([](const QString &) {})
                             << int(TFileCopyResult::Copied) << QByteArray("new content");
    QTest::newRow("removes it and writes its own file") << TOtherProgram([](const QString &target) {
        QFile::remove(target);
        WriteAll(target, "the user's file");
    }) << int(TFileCopyResult::TargetExists) << QByteArray("the user's file");
    QTest::newRow("writes into it")
        << TOtherProgram([](const QString &target) { WriteAll(target, "the user's words"); })
        << int(TFileCopyResult::TargetExists) << QByteArray("the user's words");
    QTest::newRow("puts an empty file of its own there")
        << TOtherProgram([](const QString &target) {
               QFile::remove(target);
               MakeFile(target);
           })
        << int(TFileCopyResult::TargetExists) << QByteArray();
    QTest::newRow("puts a folder there") << TOtherProgram([](const QString &target) {
        QFile::remove(target);
        MakeDir(target);
    }) << int(TFileCopyResult::TargetExists)
                                         << QByteArray("/");
    QTest::newRow("removes it") << TOtherProgram(
                                       [](const QString &target) { QFile::remove(target); })
                                << int(TFileCopyResult::Failed) << QByteArray("-");
}

// A name that another program takes while the copy makes it its own is that program's: the copy
// never replaces it and leaves no file of its own behind.
void TestFileCopy::nameTakenBetweenTheSteps() {
    QFETCH(TOtherProgram, otherProgram);
    QFETCH(int, outcome);
    QFETCH(QByteArray, left);
    QVERIFY(WriteAll(Path(QStringLiteral("new.mp3")), "new content"));
    QVERIFY(MakeDir(Path(QStringLiteral("out"))));
    const QString target = Path(QStringLiteral("out/new.mp3"));
    TFileCopyMethods methods = PlaceholderOnly();
    bool called = false;
    methods.AfterPlaceholder = [&] {
        called = true;
        QVERIFY(QFileInfo(target).isFile());
        QCOMPARE(QFileInfo(target).size(), 0);
        otherProgram(target);
    };

    const TFileCopyResult result =
        CopyFileNoReplace(Path(QStringLiteral("new.mp3")), target, methods);
    QVERIFY(called);
    QCOMPARE(int(result.outcome), outcome);
    if (left == "-") {
        QCOMPARE(result.Reason, qt_error_string(ENOENT));
        QVERIFY(EntriesOf(Path(QStringLiteral("out"))).isEmpty());
        return;
    }
    QCOMPARE(EntriesOf(Path(QStringLiteral("out"))), QStringList{QStringLiteral("new.mp3")});
    if (left == "/")
        QVERIFY(QFileInfo(target).isDir());
    else
        QCOMPARE(ReadAll(target), left);
}

// A copy killed between the empty file under the final name and the move over it leaves that empty
// file and its locked temporary one. The next run removes the temporary file and takes the empty
// one for a file in the way: it cannot be told from an empty file of the user's, so it stays.
void TestFileCopy::leftoversOfAKilledCopy() {
    QVERIFY(MakeDir(Path(QStringLiteral("out"))));
    QVERIFY(WriteAll(Path(QStringLiteral("new.mp3")), "new content"));
    QVERIFY(MakeFile(Path(QStringLiteral("out/new.mp3"))));
    {
        const int dirFd = ::open(QFile::encodeName(Path(QStringLiteral("out"))).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(dirFd >= 0);
        QByteArray temporaryName;
        const int fd = CreateLockedTemporaryFile(dirFd, temporaryName);
        QVERIFY(fd >= 0);
        QVERIFY(::write(fd, "new content", 11) == 11);
        ::close(fd); // the lock goes with the process that was killed
        ::close(dirFd);
    }
    QCOMPARE(EntriesOf(Path(QStringLiteral("out"))).size(), 2);

    QCOMPARE(RemoveStaleTemporaryFiles(Path(QStringLiteral("out"))), 1);
    QCOMPARE(CopyFileNoReplace(Path(QStringLiteral("new.mp3")), Path(QStringLiteral("out/new.mp3")),
                               PlaceholderOnly())
                 .outcome,
             TFileCopyResult::TargetExists);
    QCOMPARE(EntriesOf(Path(QStringLiteral("out"))), QStringList{QStringLiteral("new.mp3")});
    QCOMPARE(QFileInfo(Path(QStringLiteral("out/new.mp3"))).size(), 0);
}

// On exFAT through FUSE, which neither moves without replacing nor links, every copy is written
// once, straight under a temporary name, and only moved to its final name.
void TestFileCopy::exfatWritesEachFileOnce() {
    TExfatImage image(32 * 1024 * 1024);
    REQUIRE_EXFAT(image);
    const QByteArray data = Pattern(9 * 1024 * 1024 + 3);
    QVERIFY(WriteAll(Path(QStringLiteral("song.mp3")), data));
    QVERIFY(MakeFile(Path(QStringLiteral("empty.mp3"))));
    QStringList names;
    for (int copy = 1; copy <= 3; ++copy) {
        QList<qint64> reported;
        const QString name = QStringLiteral("%1 song.mp3").arg(copy);
        const TFileCopyResult result =
            CopyFileNoReplace(Path(QStringLiteral("song.mp3")), image.FilePath(name),
                              TFileCopyMethods(), [&reported](qint64 copied) {
                                  reported << copied;
                                  return true;
                              });
        QCOMPARE(result.outcome, TFileCopyResult::Copied);
        QVERIFY2(WrittenOnce(reported, data.size()), qPrintable(QString::number(reported.size())));
        QVERIFY(ReadAll(image.FilePath(name)) == data);
        names << name;
    }
    QCOMPARE(CopyFileNoReplace(Path(QStringLiteral("empty.mp3")),
                               image.FilePath(QStringLiteral("empty.mp3")))
                 .outcome,
             TFileCopyResult::Copied);
    QCOMPARE(QFileInfo(image.FilePath(QStringLiteral("empty.mp3"))).size(), 0);
    names << QStringLiteral("empty.mp3");
    names.sort();
    QCOMPARE(EntriesOf(image.Path()), names);
}

// A user's file on exFAT is never replaced, also under a name that differs in letter case only,
// and also when the user's file appears between the two steps of taking the name.
void TestFileCopy::exfatLeavesTakenNamesAlone() {
    TExfatImage image(8 * 1024 * 1024);
    REQUIRE_EXFAT(image);
    QVERIFY(WriteAll(Path(QStringLiteral("new.mp3")), "new content"));
    QVERIFY(WriteAll(image.FilePath(QStringLiteral("Song.mp3")), "the user's file"));
    for (const QString &name : {QStringLiteral("Song.mp3"), QStringLiteral("SONG.MP3")})
        QCOMPARE(CopyFileNoReplace(Path(QStringLiteral("new.mp3")), image.FilePath(name)).outcome,
                 TFileCopyResult::TargetExists);

    TFileCopyMethods methods;
    const QString late = image.FilePath(QStringLiteral("late.mp3"));
    methods.AfterPlaceholder = [&] {
        QFile::remove(late);
        WriteAll(late, "the user's late file");
    };
    QCOMPARE(CopyFileNoReplace(Path(QStringLiteral("new.mp3")), late, methods).outcome,
             TFileCopyResult::TargetExists);
    QCOMPARE(ReadAll(image.FilePath(QStringLiteral("Song.mp3"))), QByteArray("the user's file"));
    QCOMPARE(ReadAll(late), QByteArray("the user's late file"));
    QCOMPARE(EntriesOf(image.Path()),
             (QStringList{QStringLiteral("Song.mp3"), QStringLiteral("late.mp3")}));
}

// A copy that does not fit leaves neither a part of it under its name nor its temporary file, and
// its room is free again at once; a copy that fits only once fits.
void TestFileCopy::exfatFullImageLeavesNothing() {
    TExfatImage image(8 * 1024 * 1024);
    REQUIRE_EXFAT(image);
    const qint64 free = FreeBytes(image.Path());
    QVERIFY(free > 4 * 1024 * 1024);
    QVERIFY(WriteAll(Path(QStringLiteral("big.mp3")), Pattern(int(free) + 1024 * 1024)));
    const QByteArray fits = Pattern(int(free * 2 / 3));
    QVERIFY(WriteAll(Path(QStringLiteral("fits.mp3")), fits));

    const TFileCopyResult big = CopyFileNoReplace(Path(QStringLiteral("big.mp3")),
                                                  image.FilePath(QStringLiteral("big.mp3")));
    QCOMPARE(big.outcome, TFileCopyResult::Failed);
    QCOMPARE(big.Reason, qt_error_string(ENOSPC));
    QVERIFY(EntriesOf(image.Path()).isEmpty());

    QCOMPARE(CopyFileNoReplace(Path(QStringLiteral("fits.mp3")),
                               image.FilePath(QStringLiteral("fits.mp3")))
                 .outcome,
             TFileCopyResult::Copied);
    QVERIFY(ReadAll(image.FilePath(QStringLiteral("fits.mp3"))) == fits);
    QCOMPARE(EntriesOf(image.Path()), QStringList{QStringLiteral("fits.mp3")});
}

// Copies whose pieces the device is asked to write early are the same copies, and the
// descriptors that the asking holds are all closed once it is over, also those of pieces that
// had not been started yet.
void TestFileCopy::writeBehind() {
    QFETCH(TFileCopyMethods, methods);
    const QByteArray data = Pattern(9 * 1024 * 1024 + 5);
    QVERIFY(WriteAll(Path(QStringLiteral("film.mkv")), data));
    QVERIFY(MakeDir(Path(QStringLiteral("out"))));
    // Taken before the TWriteBehind exists, so the count at the end must come back to exactly this
    // number.
    const int before = OpenDescriptors();
    {
        TWriteBehind writeBehind;
        qint64 reported = 0;
        for (int copy = 1; copy <= 3; ++copy) {
            const QString target = Path(QStringLiteral("out/%1.mkv").arg(copy));
            const TFileCopyResult result = CopyFileNoReplace(
                Path(QStringLiteral("film.mkv")), target, methods,
                [&reported](qint64 copied) {
                    // Only the latest value is kept, so the comparison after the copy requires the
                    // last report to be the full size, 9437189 bytes.
                    reported = copied;
                    return true;
                },
                &writeBehind);
            QCOMPARE(result.outcome, TFileCopyResult::Copied);
            QVERIFY(ReadAll(target) == data);
            QCOMPARE(reported, data.size());
        }
        // Far more pieces than may wait, of files closed at once: some are left to the flush.
        for (int piece = 0; piece < 4 * TWriteBehind::MaxWaiting; ++piece) {
            // The file closes at the end of each turn, while its piece may still be waiting.
            QFile file(Path(QStringLiteral("out/1.mkv")));
            QVERIFY(file.open(QIODevice::ReadOnly));
            writeBehind.Start(file.handle(), 0, data.size());
        }
        // At most MaxWaiting pieces in the queue and one under way may each hold a descriptor.
        QVERIFY(OpenDescriptors() <= before + TWriteBehind::MaxWaiting + 1);
    }
    // The piece under way, if any, is not waited for; its descriptor closes when it is done.
    QTRY_COMPARE(OpenDescriptors(), before);
}

void TestFileCopy::syncOfTheTargetsFileSystem() {
    QVERIFY(SyncFileSystemOf(m_dir->path()));
    const TResult<void> missing = SyncFileSystemOf(Path(QStringLiteral("missing")));
    QVERIFY(!missing);
    // The error names the path as it was passed in, and its reason is the plain system text.
    QCOMPARE(missing.Error().Path, Path(QStringLiteral("missing")));
    QCOMPARE(missing.Error().Reason, qt_error_string(ENOENT));
}

void TestFileCopy::systemTextLines() {
    const QString name = Path(QStringLiteral("list.m3u"));
    QVERIFY(WriteAll(name, "earlier content"));
    {
        // The scope destroys the object without a Commit, which must discard both lines written.
        TSystemTextFile file(name);
        QVERIFY(file.Open());
        QVERIFY(file.WriteLine(QStringLiteral("/music/Группа/песня.mp3")));
        QVERIFY(file.WriteLine(QString()));
        // Not committed: the earlier file stays as it was.
    }
    QCOMPARE(ReadAll(name), QByteArray("earlier content"));

    TSystemTextFile file(name);
    QVERIFY(file.Open());
    QVERIFY(file.WriteLine(QStringLiteral("/music/Группа/песня.mp3")));
    // An empty string still makes a line, seen below as two CR LF pairs in a row.
    QVERIFY(file.WriteLine(QString()));
    QVERIFY(file.WriteLine(QStringLiteral("/b.mp3")));
    QVERIFY(file.Commit());
    // The system's encoding here is UTF-8; no byte-order mark, CR LF after every line.
    QCOMPARE(ReadAll(name), QStringLiteral("/music/Группа/песня.mp3\r\n\r\n/b.mp3\r\n").toUtf8());
    // Checked after both runs, so neither the abandoned file nor the committed one may have left a
    // temporary file behind.
    QCOMPARE(EntriesOf(m_dir->path()), QStringList{QStringLiteral("list.m3u")});
}

// Starts the tests with a QCoreApplication, so no display is needed. As the class is declared in a
// source file, its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestFileCopy)
#include "tst_filecopy.moc"
