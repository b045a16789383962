// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping a device fresh: the record of what the program wrote there, the plan of a refresh and
// the refresh itself on a small tmpfs and an exFAT image, with files of the user's, files of
// ours changed since, sources gone, a cancel midway, the numbering and the one playlist.
#include "core/devices/devicerecord.h"
#include "core/devices/refresh.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"
#include "core/platform/filesystem.h"
#include "core/run/runjobs.h"
#include "core/tags/tagreader.h"
#include "tests/support/audiofixtures.h"
#include "tests/support/exfatimage.h"
#include "tests/support/filelists.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/taggedfiles.h"
#include "tests/support/testenv.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

#include <sys/statvfs.h>

namespace {

// A file that cannot be opened reads as empty, so comparing with known content that is not empty
// also catches a missing file.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first and replaces a file already there, since WriteOnly truncates. A
// short write counts as a failure.
bool WriteAll(const QString &path, const QByteArray &bytes) {
    if (!MakeDir(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Content that differs from file to file, and within a file from block to block.
QByteArray ContentOf(int seed, qint64 bytes) {
    QByteArray content(bytes, Qt::Uninitialized);
    // The added 1 keeps seed 0 from starting at state 0. The multiplications are meant to wrap:
    // unsigned arithmetic works modulo 2^32.
    quint32 state = 2654435761u * static_cast<quint32>(seed + 1);
    for (qint64 at = 0; at < bytes; ++at) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat soon: its lowest
        // byte comes round again after at most 256 steps.
        content[at] = static_cast<char>(state >> 24);
    }
    return content;
}

// A source folder of files of many sizes (from 12 KB to about 300 KB): more than the device
// holds, with small ones to fill the last gaps.
std::vector<TTestFile> MakeSource(const QString &folder, int files) {
    std::vector<TTestFile> made;
    for (int at = 0; at < files; ++at) {
        // The remainder spreads the sizes without chance: file 0 has 12,000 bytes, file 1 has
        // 19,919, file 36 has 297,084, and file 37 wraps round to 15,003. The same index gives the
        // same size and content in every run.
        const qint64 bytes = 12'000 + (at * 7919) % 290'000;
        const QString path = folder + QStringLiteral("/Альбом %1/Песня %2.mp3").arg(at % 7).arg(at);
        // One failed write gives an empty list rather than a shorter one, so a caller can tell by
        // checking for empty.
        if (!WriteAll(path, ContentOf(at, bytes)))
            return {};
        made.emplace_back(path, bytes);
    }
    return made;
}

// The files below a folder, as paths from it, the record's folder left out.
QSet<QString> FilesBelow(const QString &root) {
    QSet<QString> files;
    // Hidden files are listed too, so a leftover with a dot at the start of its name shows up in
    // the comparison with the record.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(root).relativeFilePath(it.next());
        // The slash is part of the prefix, so a file whose name merely begins like the record's
        // folder is still counted.
        if (!path.startsWith(DeviceRecordFolder() + u'/'))
            files.insert(path);
    }
    return files;
}

QSet<QString> PathsOf(const std::vector<TRecordedFile> &files) {
    QSet<QString> paths;
    for (const TRecordedFile &file : files)
        paths.insert(file.Path);
    return paths;
}

// The share of the file system's room in use.
double FullShare(const QString &folder) {
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &vfs) != 0 || vfs.f_blocks == 0)
        return 0;
    // Both counts are in the same block unit, so the unit cancels out: 41 blocks available of
    // 2,048 give 1 - 41/2048, about 0.98. A failed call returned 0 above, which no check for a
    // full device passes.
    return 1.0 - static_cast<double>(vfs.f_bavail) / static_cast<double>(vfs.f_blocks);
}

// A device for one test: a small tmpfs or an exFAT image.
class TTestDevice {
public:
    // Sets exactly one of the two pointers, and the accessors below rely on it: they ask the exFAT
    // image if there is one and otherwise use the tmpfs without a further check. Any kind other
    // than "exFAT" gives the tmpfs.
    explicit TTestDevice(const QString &kind) {
        if (kind == QStringLiteral("exFAT"))
            m_exfat = std::make_unique<TExfatImage>(8 * 1024 * 1024);
        else
            m_tmpfs = std::make_unique<TSmallTmpfs>(QStringLiteral("8M"));
    }
    bool Mounted() const { return m_exfat ? m_exfat->Mounted() : m_tmpfs->Mounted(); }
    QString Why() const { return m_exfat ? m_exfat->Why() : m_tmpfs->Why(); }
    QString Path() const { return m_exfat ? m_exfat->Path() : m_tmpfs->Path(); }

private:
    std::unique_ptr<TSmallTmpfs> m_tmpfs;
    std::unique_ptr<TExfatImage> m_exfat;
};

// A macro and not a function, because QSKIP returns from the function it stands in: inside a
// helper it would leave the helper and let the test run on. The do-while makes it one statement,
// usable after an if without braces.
#define REQUIRE_DEVICE(device)                                                                     \
    do {                                                                                           \
        if (!(device).Mounted())                                                                   \
            QSKIP(qPrintable(QStringLiteral("needs a device: ") + (device).Why()));                \
    } while (false)

bool AlwaysGoOn(const QString &, const QString &, qint32, qint32, qint32) {
    return true;
}

// Replace keeps its default here, under which a run removes the earlier files. A test of an adding
// run has to turn it off itself.
TDeviceRunSettings SettingsFor(const QString &root) {
    TDeviceRunSettings settings;
    settings.Root = root;
    settings.Draw.LimitText = QStringLiteral("1000");
    settings.Draw.Fill = true;
    return settings;
}

// Plans and runs a refresh (or an adding run) through its job, as the front ends do.
struct TRun {
    TDevicePlan Plan;
    TDeviceRunResult Result;
};
// Seeds the random numbers just before planning, since the draw is made while the plan is. An
// empty return means there was no plan or the job gave no result. A cancelled run does return,
// with Cancelled set in its result, so callers have to check that separately.
std::optional<TRun> RunOn(const TFileList &fullList, const TDeviceRunSettings &settings,
                          quint32 seed) {
    SetRandomSeed(seed);
    std::optional<TDevicePlan> plan = PlanDeviceRun(fullList, settings, AlwaysGoOn);
    if (!plan)
        return std::nullopt;
    // The plan is copied before the move in the next line hands it to the job: tests compare what
    // was planned with what was done.
    TRun run{*plan, {}};
    const std::unique_ptr<TDeviceRunJob> job = MakeDeviceRunJob(std::move(*plan));
    job->Start();
    job->Wait();
    if (!job->HasResult())
        return std::nullopt;
    run.Result = job->Result();
    return run;
}

// The same through the jobs the front ends run: the plan's job reads the tags its draw and the
// names need first.
std::optional<TRun> RunThroughJobs(const TFileList &fullList, const TDeviceRunSettings &settings,
                                   quint32 seed) {
    SetRandomSeed(seed);
    const std::unique_ptr<TDevicePlanJob> planJob = MakeDevicePlanJob(fullList, settings);
    planJob->Start();
    planJob->Wait();
    if (!planJob->HasResult())
        return std::nullopt;
    TDevicePlanJobResult planned = planJob->TakeResult();
    // A cancelled planning and one that ended without a plan both give an empty return, so the
    // dereference below has a plan to work on.
    if (planned.Cancelled || !planned.Plan)
        return std::nullopt;
    TRun run{*planned.Plan, {}};
    const std::unique_ptr<TDeviceRunJob> job = MakeDeviceRunJob(std::move(*planned.Plan));
    job->Start();
    job->Wait();
    if (!job->HasResult())
        return std::nullopt;
    run.Result = job->Result();
    return run;
}

// Checks that the record lists exactly the files of ours on the device, each as written, that
// they are numbered 1..N in play order with one width, and that the playlist plays them in that
// order; others: the files on the device that are not ours. After a cancel the numbers may have
// gaps, but they still rise with one width.
enum class TNumbers { FromOne, Rising };
// Works from what is found on disk: anything below the root that is neither named in others nor
// the recorded playlist must be in the record. A stray temporary file therefore fails the
// comparison just as a lost record entry does.
void CheckDevice(const QString &root, const QSet<QString> &others,
                 TNumbers numbers = TNumbers::FromOne) {
    const TDeviceRecord record = ReadDeviceRecord(root);
    QSet<QString> ours = FilesBelow(root) - others;
    // The playlist is recorded apart from Files, so it has to leave the set before the two are
    // compared.
    if (record.Playlist)
        ours.remove(record.Playlist->Path);
    QCOMPARE(PathsOf(record.Files), ours);
    // The width is read off the first name: "01 a.mp3" has its first space at 2. A name without a
    // space gives -1, which the next check refuses. An empty record has no name to measure and
    // takes 2.
    const int width =
        record.Files.empty() ? 2 : static_cast<int>(record.Files.front().Path.indexOf(u' '));
    QVERIFY(width >= 2);
    // Numbers have at least two digits: 9 files still need width 2, 100 files need 3. After a
    // cancel the width may come from a longer plan than the files now present, so it is compared
    // with their count only when the numbers start at one.
    if (numbers == TNumbers::FromOne)
        QCOMPARE(width, std::max(2, static_cast<int>(QString::number(record.Files.size()).size())));
    QStringList names;
    int number = 0;
    for (const TRecordedFile &file : record.Files) {
        QVERIFY2(IsAsWritten(root, file), qPrintable(file.Path));
        // The part before the first space is the number. The variable number still holds the
        // previous file's here, 0 before the first, so 01, 02, 05 passes as rising, while 01, 02,
        // 02 does not.
        const QString prefix = file.Path.section(u' ', 0, 0);
        QCOMPARE(prefix.size(), width);
        if (numbers == TNumbers::FromOne)
            QCOMPARE(prefix.toInt(), number + 1);
        else
            QVERIFY2(prefix.toInt() > number, qPrintable(file.Path));
        number = prefix.toInt();
        // The number kept in the record must agree with the one in the name.
        QCOMPARE(file.Number, number);
        names << file.Path;
    }
    if (record.Files.empty())
        return;
    QVERIFY(record.Playlist);
    QVERIFY(IsAsWritten(root, *record.Playlist));
    // The list is bare paths in the record's order, with a CRLF after every one, the last
    // included. These test files hold plain bytes without tags, so there are no lines of artist
    // and title.
    QCOMPARE(ReadAll(root + u'/' + record.Playlist->Path),
             names.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

} // namespace

// Each test makes its source files below m_dir and plans and runs against a mounted device, or a
// plain folder where room plays no part. Several runs in a row act on the same device, since the
// record left by one run decides what the next may remove. After a run, CheckDevice compares the
// record, the names and the playlist with what is on the disk. A test that needs a mounted device
// is skipped where none can be had.
class TestDeviceRefresh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts below write numbers with a decimal comma, as in 480,50, so the locale
    // must not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() {
        // A test that fails a check returns at once and may leave its hook set. The hook refers to
        // that test's local variables, so it must be gone before the next test starts a job.
        TJobContext::SetStepHook({});
        m_dir.reset();
    }

    void recordReadsBackExactly();
    void damagedRecordReadsAsNothingOurs_data();
    void damagedRecordReadsAsNothingOurs();
    void recordIsReplacedWhole();
    void asWritten_data();
    void asWritten();
    void refreshKeepsWhatIsNotOurs_data();
    void refreshKeepsWhatIsNotOurs();
    void cancelLeavesATrueRecord_data();
    void cancelLeavesATrueRecord();
    void lessRoomThanPlannedLeavesOutTheLast();
    void foreignPlaylistIsNeverReplaced();
    void refreshDrawsAsThePlainDraw_data();
    void refreshDrawsAsThePlainDraw();
    void refreshWithConversionFillsByEstimates();
    void planText();

private:
    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestDeviceRefresh::recordReadsBackExactly() {
    TDeviceRecord record;
    record.LastRun = 3;
    // The entries cover the awkward values: quotation marks and a tab in names, a size and time of
    // zero, a size beyond 32 bits, and number 0 for a name that has none. The last two values of
    // an entry are its run and its number.
    record.Files = {{QStringLiteral("Музыка/01 Песня «1».mp3"), 123456, 1700000000123,
                     QStringLiteral("ab12"), QStringLiteral("/home/u/Музыка/Песня «1».mp3"), 2, 1},
                    {QStringLiteral("02 x\ty.ogg"), 0, 0, QStringLiteral("cd"),
                     QStringLiteral("/src/x\ty.ogg"), 3, 2},
                    {QStringLiteral("no number.flac"), 5'000'000'000, 1, QStringLiteral("ef"),
                     QStringLiteral("/src/no number.flac"), 3, 0}};
    // The program makes the playlist itself, so it has no source. Reading must accept that here,
    // although it refuses a file entry without one.
    record.Playlist = TRecordedFile{
        QStringLiteral("Музыка/playlist.m3u8"), 40, 7, QStringLiteral("00"), QString(), 3, 0};
    // The conversion is checked in memory first, then through the disk, so a failure tells which
    // of the two is at fault.
    QCOMPARE(DeviceRecordFromBytes(DeviceRecordToBytes(record)), record);

    const QString root = m_dir->FilePath(QStringLiteral("device"));
    QVERIFY(MakeDir(root));
    QVERIFY(WriteDeviceRecord(root, record));
    QCOMPARE(ReadDeviceRecord(root), record);
    QCOMPARE(DeviceRecordPath(root), root + QStringLiteral("/.vedalir/record.json"));
}

void TestDeviceRefresh::damagedRecordReadsAsNothingOurs_data() {
    QTest::addColumn<QByteArray>("bytes");

    TDeviceRecord record;
    record.LastRun = 1;
    record.Files = {{QStringLiteral("01 a.mp3"), 10, 20, QStringLiteral("ab"),
                     QStringLiteral("/src/a.mp3"), 1, 1}};
    const QByteArray whole = DeviceRecordToBytes(record);
    // The untouched bytes must read. Otherwise the rows below could be refused for some reason
    // other than their own damage.
    QVERIFY(DeviceRecordFromBytes(whole));
    // A pattern that is not found leaves the bytes whole. The patterns therefore depend on how the
    // record is laid out, down to the space after a colon: if that changes, a row gets an
    // undamaged record and fails, and its pattern has to be brought up to date.
    const auto with = [&](const char *from, const char *to) {
        QByteArray bytes = whole;
        bytes.replace(from, to);
        return bytes;
    };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut off") << whole.left(whole.size() / 2);
    QTest::newRow("not JSON") << QByteArray("vedalir-device-record 1\n01 a.mp3\n");
    QTest::newRow("another format") << with("vedalir-device-record", "something-else");
    QTest::newRow("another version") << with("\"version\": 1", "\"version\": 2");
    QTest::newRow("a path that climbs out of the device") << with("01 a.mp3", "../01 a.mp3");
    QTest::newRow("a path from the system's root") << with("01 a.mp3", "/etc/passwd");
    QTest::newRow("a path with an empty step") << with("01 a.mp3", "Music//01 a.mp3");
    // Sizes are stored as quoted text, so the pattern includes the quotes, and the damaged value
    // is still a well-formed string that only the number check can refuse.
    QTest::newRow("a size that is no number") << with("\"10\"", "\"ten\"");
    QTest::newRow("a negative size") << with("\"10\"", "\"-10\"");
    QTest::newRow("no checksum") << with("\"ab\"", "\"\"");
    QTest::newRow("no source") << with("\"/src/a.mp3\"", "\"\"");
    // The brace added at the end closes the object opened before the list. The text stays valid
    // JSON and is refused for the type of "files", not for its syntax.
    QTest::newRow("files not a list") << with("\"files\": [", "\"files\": {\"x\": [") + "}";
}

void TestDeviceRefresh::damagedRecordReadsAsNothingOurs() {
    QFETCH(QByteArray, bytes);
    QVERIFY(!DeviceRecordFromBytes(bytes));
    const QString root = m_dir->Path();
    QVERIFY(WriteAll(DeviceRecordPath(root), bytes));
    // Through the file, damage is no error but a default record. It claims no files, so the
    // program treats whatever lies on the device as not its own.
    QCOMPARE(ReadDeviceRecord(root), TDeviceRecord());
}

void TestDeviceRefresh::recordIsReplacedWhole() {
    const QString root = m_dir->Path();
    TDeviceRecord first;
    first.LastRun = 1;
    first.Files = {{QStringLiteral("a"), 1, 2, QStringLiteral("c"), QStringLiteral("/a"), 1, 0}};
    TDeviceRecord second = first;
    second.LastRun = 2;
    second.Files.push_back(
        {QStringLiteral("b"), 3, 4, QStringLiteral("d"), QStringLiteral("/b"), 2, 0});
    QVERIFY(WriteDeviceRecord(root, first));
    QVERIFY(WriteDeviceRecord(root, second));
    QCOMPARE(ReadDeviceRecord(root), second);
    // Nothing but the record is left in its folder.
    QCOMPARE(QDir(root + u'/' + DeviceRecordFolder())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList(QStringLiteral("record.json")));

    // A device that takes no new file keeps the earlier record whole.
    TSmallTmpfs fs(QStringLiteral("256k"));
    REQUIRE_MOUNTED(fs);
    QVERIFY(WriteDeviceRecord(fs.Path(), first));
    QVERIFY(fs.Fill(QStringLiteral("filler")));
    // A record this short might still fit into space the file system has already given out. 300
    // more entries add many kilobytes, so writing the longer record needs room that is no longer
    // there.
    for (int at = 0; at < 300; ++at)
        second.Files.push_back({QStringLiteral("f%1").arg(at), 3, 4, QStringLiteral("d"),
                                QStringLiteral("/f%1").arg(at), 2, 0});
    const TResult<void> written = WriteDeviceRecord(fs.Path(), second);
    QVERIFY(!written);
    // The error names the record itself, the path that a message to the user should show.
    QVERIFY(written.Error().Path.endsWith(QStringLiteral("record.json")));
    QCOMPARE(ReadDeviceRecord(fs.Path()), first);
}

void TestDeviceRefresh::asWritten_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("asWritten");

    QTest::newRow("untouched") << QStringLiteral("none") << true;
    // Size and time agree here, so nothing but the checksum can tell the difference.
    QTest::newRow("other bytes, same size and time") << QStringLiteral("bytes") << false;
    QTest::newRow("other bytes at the end") << QStringLiteral("tail") << false;
    QTest::newRow("longer") << QStringLiteral("longer") << false;
    QTest::newRow("a new time") << QStringLiteral("time") << false;
    QTest::newRow("gone") << QStringLiteral("gone") << false;
    QTest::newRow("a folder in its place") << QStringLiteral("folder") << false;
}

void TestDeviceRefresh::asWritten() {
    QFETCH(QString, change);
    QFETCH(bool, asWritten);
    const QString root = m_dir->Path();
    const QString path = root + QStringLiteral("/Music/01 a.mp3");
    // 300,000 bytes put the start and the end far apart: one row changes byte 10, another the last
    // byte, so a checksum over just the beginning would miss the second.
    const QByteArray content = ContentOf(1, 300'000);
    QVERIFY(WriteAll(path, content));
    const std::optional<TRecordedFile> file = DescribeFile(root, QStringLiteral("Music/01 a.mp3"));
    QVERIFY(file);
    QCOMPARE(file->Size, content.size());
    // Taken before any change, so that keepTime can put it back after a rewrite and leave the
    // content or the size as the single difference.
    const QDateTime time = QFileInfo(path).lastModified();
    const auto keepTime = [&] {
        // Opened for reading and writing because WriteOnly would empty the file that was just
        // written.
        QFile touched(path);
        return touched.open(QIODevice::ReadWrite) &&
               touched.setFileTime(time, QFileDevice::FileModificationTime);
    };
    QByteArray changed = content;
    if (change == QStringLiteral("bytes")) {
        // Flipping one bit gives a different byte whatever was there. Assigning a fixed value
        // could happen to match it.
        changed[10] = static_cast<char>(changed[10] ^ 1);
        QVERIFY(WriteAll(path, changed) && keepTime());
    } else if (change == QStringLiteral("tail")) {
        changed[changed.size() - 1] = static_cast<char>(changed[changed.size() - 1] ^ 1);
        QVERIFY(WriteAll(path, changed) && keepTime());
    } else if (change == QStringLiteral("longer")) {
        QVERIFY(WriteAll(path, changed + "x") && keepTime());
    } else if (change == QStringLiteral("time")) {
        QFile touched(path);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // A whole hour, far beyond the rounding of times on any common file system, such as the
        // two seconds of FAT.
        QVERIFY(touched.setFileTime(time.addSecs(-3600), QFileDevice::FileModificationTime));
    } else if (change == QStringLiteral("gone")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QStringLiteral("folder")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(MakeDir(path));
    }
    QCOMPARE(IsAsWritten(root, *file), asWritten);
}

void TestDeviceRefresh::refreshKeepsWhatIsNotOurs_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("tmpfs") << QStringLiteral("tmpfs");
    QTest::newRow("exFAT") << QStringLiteral("exFAT");
}

void TestDeviceRefresh::refreshKeepsWhatIsNotOurs() {
    QFETCH(QString, kind);
    const TTestDevice device(kind);
    REQUIRE_DEVICE(device);
    const QString root = device.Path();
    // The sizes average about 157 KB, so 150 files come to some 23 MB against 8 MB on the device:
    // the draw always has more to choose from than fits.
    const std::vector<TTestFile> source = MakeSource(m_dir->FilePath(QStringLiteral("src")), 150);
    QVERIFY(!source.empty());
    const TFileList fullList = MakeFileList(source);
    const TDeviceRunSettings settings = SettingsFor(root);

    // The first run fills the empty device.
    const std::optional<TRun> first = RunOn(fullList, settings, 1);
    QVERIFY(first);
    QVERIFY(!first->Result.Cancelled);
    QVERIFY(first->Plan.Remove.empty());
    QVERIFY2(first->Result.Copy.Copied == first->Plan.Write.Count(),
             qPrintable(DeviceRunClosingMessage(first->Result)));
    // On 8 MB, the 3 percent allowed to stay free are about 250 KB.
    QVERIFY2(FullShare(root) >= 0.97, qPrintable(QString::number(FullShare(root))));
    CheckDevice(root, {});
    const TDeviceRecord firstRecord = ReadDeviceRecord(root);
    // The steps below pick the entries at 2 and 5 and the last one. With ten or more files these
    // are three different ones.
    QVERIFY(firstRecord.Files.size() >= 10);
    QCOMPARE(firstRecord.Playlist->Path, QStringLiteral("playlist.m3u8"));

    // The user puts a file of their own there, changes one of ours and deletes the source of
    // another.
    const QString mine = QStringLiteral("мой файл.mp3");
    const QByteArray mineContent = ContentOf(1000, 20'000);
    const TRecordedFile changed = firstRecord.Files[2];
    const TRecordedFile orphan = firstRecord.Files[5];
    const QByteArray changedContent = ContentOf(2000, 15'000);
    // Read now, from the copy on the device: the next run renames that copy, and its source is
    // about to go.
    const QByteArray orphanContent = ReadAll(root + u'/' + orphan.Path);
    QVERIFY(QFile::remove(orphan.Source));
    QVERIFY(WriteAll(root + u'/' + changed.Path, changedContent));
    // Room for the user's file: the last of ours goes, as a user deletes one.
    QVERIFY(QFile::remove(root + u'/' + firstRecord.Files.back().Path));
    QVERIFY(WriteAll(root + u'/' + mine, mineContent));

    // The plan: every other file of ours goes, those three stay, with their reasons.
    std::optional<TRun> second = RunOn(fullList, settings, 2);
    QVERIFY(second);
    const TDevicePlan &plan = second->Plan;
    // Three are not removed: the changed one, the orphan, and the one deleted by hand. The last is
    // neither removed nor listed as kept, hence only two entries in Kept.
    QCOMPARE(plan.Remove.size(), firstRecord.Files.size() - 3);
    QCOMPARE(plan.Kept.size(), 2u);
    // Kept follows the order of the record, so the file at 2 comes before the one at 5.
    QCOMPARE(plan.Kept[0].File.Path, changed.Path);
    QCOMPARE(plan.Kept[0].Reason, TKeptReason::Changed);
    QCOMPARE(plan.Kept[1].File.Path, orphan.Path);
    QCOMPARE(plan.Kept[1].Reason, TKeptReason::SourceGone);
    // ... and the run does what the plan said.
    QVERIFY(!second->Result.Cancelled);
    QCOMPARE(second->Result.Removed, static_cast<int>(plan.Remove.size()));
    QCOMPARE(second->Result.RemovedBytes, plan.RemoveBytes);
    // A file system that tells the room freed late may leave the last files out; none fails.
    QVERIFY2(second->Result.Copy.Copied + second->Result.LeftOut == plan.Write.Count(),
             qPrintable(DeviceRunClosingMessage(second->Result)));
    // The file list still names the source deleted above. Had the draw taken it, its copy would
    // fail and be counted here.
    QCOMPARE(second->Result.Copy.Failed, 0);
    QVERIFY(second->Result.FailureLines.isEmpty());

    QCOMPARE(ReadAll(root + u'/' + mine), mineContent);
    QCOMPARE(ReadAll(root + u'/' + changed.Path), changedContent);
    // The orphan is ours still: the first of the device now.
    const TDeviceRecord secondRecord = ReadDeviceRecord(root);
    // Looked up by source because its path has changed: it was sixth and is now numbered first,
    // ahead of the new files.
    QCOMPARE(secondRecord.Files.front().Source, orphan.Source);
    QCOMPARE(ReadAll(root + u'/' + secondRecord.Files.front().Path), orphanContent);
    // Every other file of the first run is gone, unless drawn again.
    for (const TRecordedFile &file : plan.Remove) {
        // A path may be there again when the same song is drawn at the same number. The run stored
        // with it then tells the new copy from the old one.
        const auto again =
            std::find_if(secondRecord.Files.begin(), secondRecord.Files.end(),
                         [&](const TRecordedFile &now) { return now.Path == file.Path; });
        QVERIFY2(again != secondRecord.Files.end() ? again->Run == 2
                                                   : !QFileInfo::exists(root + u'/' + file.Path),
                 qPrintable(file.Path));
    }
    QVERIFY2(FullShare(root) >= 0.97, qPrintable(QString::number(FullShare(root))));
    // The changed file is no longer in the record, so it is passed with the user's own files.
    CheckDevice(root, {mine, changed.Path});

    // A third run: the numbers start at 1 again and the orphan still leads.
    const std::optional<TRun> third = RunOn(fullList, settings, 3);
    QVERIFY(third);
    QVERIFY(!third->Result.Cancelled);
    CheckDevice(root, {mine, changed.Path});
    const TDeviceRecord thirdRecord = ReadDeviceRecord(root);
    QCOMPARE(thirdRecord.LastRun, 3);
    QCOMPARE(thirdRecord.Files.front().Source, orphan.Source);

    // A run that only adds: the files of ours stay and the new ones follow them.
    for (int at = 0; at < 3; ++at)
        QVERIFY(
            QFile::remove(root + u'/' + thirdRecord.Files[thirdRecord.Files.size() - 1 - at].Path));
    TDeviceRunSettings adding = settings;
    adding.Replace = false;
    const std::optional<TRun> fourth = RunOn(fullList, adding, 4);
    QVERIFY(fourth);
    QVERIFY(fourth->Plan.Remove.empty());
    QVERIFY(fourth->Plan.Kept.empty());
    QVERIFY(fourth->Result.Copy.Copied > 0);
    QCOMPARE(fourth->Result.Renamed, 0);
    CheckDevice(root, {mine, changed.Path});
    const TDeviceRecord fourthRecord = ReadDeviceRecord(root);
    // Adding 3 on the left avoids size() - 3, which in an unsigned type would wrap to a huge
    // number for a record of fewer than three files. The last three entries are left out because
    // their files were deleted above.
    for (size_t at = 0; at + 3 < thirdRecord.Files.size(); ++at)
        QCOMPARE(fourthRecord.Files[at], thirdRecord.Files[at]);
    // No source twice on the device.
    QSet<QString> sources;
    for (const TRecordedFile &file : fourthRecord.Files)
        sources.insert(file.Source);
    QCOMPARE(static_cast<size_t>(sources.size()), fourthRecord.Files.size());
}

void TestDeviceRefresh::cancelLeavesATrueRecord_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("step");

    // The step counts only the steps reported under this operation. It must be late enough for
    // some work to be done and early enough for some to be left, which the checks after the run
    // confirm.
    QTest::newRow("during the removal") << RemovalOperationText() << 4;
    QTest::newRow("during the copy") << CopyOperationText() << 6;
}

void TestDeviceRefresh::cancelLeavesATrueRecord() {
    QFETCH(QString, operation);
    QFETCH(int, step);
    TSmallTmpfs fs(QStringLiteral("4M"));
    REQUIRE_MOUNTED(fs);
    const QString root = fs.Path();
    const TFileList fullList = MakeFileList(MakeSource(m_dir->FilePath(QStringLiteral("src")), 80));
    const TDeviceRunSettings settings = SettingsFor(root);
    QVERIFY(RunOn(fullList, settings, 1));
    const QString mine = QStringLiteral("mine.txt");
    const TDeviceRecord before = ReadDeviceRecord(root);
    // Makes room for the user's file, as the first run has filled the device.
    QVERIFY(QFile::remove(root + u'/' + before.Files.back().Path));
    QVERIFY(WriteAll(root + u'/' + mine, "my own"));

    int steps = 0;
    TJobContext::SetStepHook([&](TJobContext &context) {
        // Steps of other operations are passed over without counting. The count goes on after the
        // request, but equals the chosen step just once, so the cancel is asked for a single time.
        if (context.Progress().Operation == operation && ++steps == step)
            context.RequestCancel();
    });
    const std::optional<TRun> run = RunOn(fullList, settings, 2);
    // Removed before the checks: the hook refers to locals of this function, and the run further
    // down must go through without a cancel.
    TJobContext::SetStepHook({});
    QVERIFY(run);
    QVERIFY(run->Result.Cancelled);
    QVERIFY(steps >= step);
    if (operation == RemovalOperationText()) {
        QVERIFY(run->Result.Removed > 0);
        QVERIFY(run->Result.Removed < static_cast<int>(run->Plan.Remove.size()));
        // The copies begin only after the removal, so a cancel during the removal leaves nothing
        // copied.
        QCOMPARE(run->Result.Copy.Copied, 0);
    } else {
        QVERIFY(run->Result.Copy.Copied > 0);
        QVERIFY(run->Result.Copy.Copied < run->Plan.Write.Count());
    }
    // What is left is ours as the record says, numbered and played in order; no temporary
    // file of a copy is left.
    QCOMPARE(ReadAll(root + u'/' + mine), QByteArray("my own"));
    // Files that were not copied leave holes in the numbering, hence the looser check. The full
    // refresh below closes them, and there the numbers must run from one again.
    CheckDevice(root, {mine}, TNumbers::Rising);
    // The next refresh goes on from there.
    const std::optional<TRun> next = RunOn(fullList, settings, 3);
    QVERIFY(next);
    QVERIFY(!next->Result.Cancelled);
    CheckDevice(root, {mine});
}

void TestDeviceRefresh::lessRoomThanPlannedLeavesOutTheLast() {
    TSmallTmpfs fs(QStringLiteral("4M"));
    REQUIRE_MOUNTED(fs);
    const QString root = fs.Path();
    const TFileList fullList = MakeFileList(MakeSource(m_dir->FilePath(QStringLiteral("src")), 80));
    TDeviceRunSettings settings = SettingsFor(root);
    QVERIFY(RunOn(fullList, settings, 1));
    // The user makes room, and a run that adds is planned.
    const TDeviceRecord first = ReadDeviceRecord(root);
    // Six files are deleted next, so more than eight leave at least three to add to.
    QVERIFY(first.Files.size() > 8);
    for (size_t at = first.Files.size() - 6; at < first.Files.size(); ++at)
        QVERIFY(QFile::remove(root + u'/' + first.Files[at].Path));
    settings.Replace = false;
    SetRandomSeed(2);
    std::optional<TDevicePlan> plan = PlanDeviceRun(fullList, settings, AlwaysGoOn);
    QVERIFY(plan);
    const int planned = plan->Write.Count();
    // With two or more planned, leaving out the last still leaves something to copy.
    QVERIFY(planned >= 2);
    // Less room than the plan reckoned when the copies begin (as a file system that tells the
    // room freed late): the last file no longer fits.
    const QString mine = QStringLiteral("мой.bin");
    // Takes the room the plan meant to leave free plus the size of its last file. With 1,000,000
    // bytes free, 900,000 planned and a last file of 150,000, this one has 100,000 + 150,000
    // bytes, and the 750,000 left are just what the earlier copies need. Rounding to blocks may
    // push out one more, hence "at least 1" below.
    QVERIFY(WriteAll(root + u'/' + mine,
                     ContentOf(7, plan->FreeAfterBytes + plan->Write.Bytes(planned - 1))));
    // The job gets a copy of the plan, because the checks below still compare the result with it.
    const std::unique_ptr<TDeviceRunJob> job = MakeDeviceRunJob(*plan);
    job->Start();
    job->Wait();
    QVERIFY(job->HasResult());
    const TDeviceRunResult &result = job->Result();
    const QString closing = DeviceRunClosingMessage(result);
    QVERIFY2(result.LeftOut >= 1, qPrintable(closing));
    QVERIFY(closing.contains(
        QStringLiteral("Не поместилось после удаления: %1 файлов").arg(result.LeftOut)));
    QVERIFY2(result.Copy.Failed == 0, qPrintable(closing));
    QCOMPARE(result.Copy.Copied, planned - result.LeftOut);
    // What was written is the plan's list up to where it was cut.
    for (int at = 0; at < result.Copy.Written.size(); ++at)
        QCOMPARE(result.Copy.Written[at], plan->Write.Path(at));
    CheckDevice(root, {mine});
}

void TestDeviceRefresh::foreignPlaylistIsNeverReplaced() {
    TSmallTmpfs fs(QStringLiteral("2M"));
    REQUIRE_MOUNTED(fs);
    const QString root = fs.Path();
    const QByteArray theirs = "#EXTM3U\r\nsomething.mp3\r\n";
    QVERIFY(WriteAll(root + QStringLiteral("/playlist.m3u8"), theirs));
    const TFileList fullList = MakeFileList(MakeSource(m_dir->FilePath(QStringLiteral("src")), 40));
    const TDeviceRunSettings settings = SettingsFor(root);
    const QSet<QString> others = {QStringLiteral("playlist.m3u8")};
    // The second round matters as much as the first: "playlist 2.m3u8" is now the program's own
    // and unchanged, so it must be replaced under the same name and not give way to a "playlist
    // 3.m3u8".
    for (quint32 seed = 1; seed <= 2; ++seed) {
        const std::optional<TRun> run = RunOn(fullList, settings, seed);
        QVERIFY(run);
        QCOMPARE(run->Result.Playlist, QStringLiteral("playlist 2.m3u8"));
        QCOMPARE(ReadAll(root + QStringLiteral("/playlist.m3u8")), theirs);
        CheckDevice(root, others);
    }
    // A playlist of ours that the user edited is theirs now: the next one takes a new name.
    QVERIFY(WriteAll(root + QStringLiteral("/playlist 2.m3u8"), "edited\r\n"));
    const std::optional<TRun> run = RunOn(fullList, settings, 3);
    QVERIFY(run);
    QCOMPARE(run->Result.Playlist, QStringLiteral("playlist 3.m3u8"));
    QCOMPARE(ReadAll(root + QStringLiteral("/playlist 2.m3u8")), QByteArray("edited\r\n"));
    // Both earlier playlists now count as the user's, so neither may be in the record.
    CheckDevice(root, {QStringLiteral("playlist.m3u8"), QStringLiteral("playlist 2.m3u8")});
}

void TestDeviceRefresh::refreshDrawsAsThePlainDraw_data() {
    QTest::addColumn<QString>("genre");
    QTest::addColumn<bool>("albums");
    QTest::addColumn<bool>("artistTitle");
    // The tags say "Рок" with a capital letter, so this row also requires that the match ignores
    // case in Cyrillic.
    QTest::newRow("a genre selected") << QStringLiteral("рок") << false << false;
    QTest::newRow("whole albums") << QString() << true << false;
    QTest::newRow("names from the tags") << QString() << false << true;
    QTest::newRow("all at once") << QStringLiteral("Рок") << true << true;
}

void TestDeviceRefresh::refreshDrawsAsThePlainDraw() {
    QFETCH(QString, genre);
    QFETCH(bool, albums);
    QFETCH(bool, artistTitle);
    // Four albums of four songs, two of them rock, named against their track order.
    const QString music = m_dir->FilePath(QStringLiteral("src"));
    std::vector<TTestFile> files;
    QHash<QString, TTagRecord> tagsOf;
    for (int album = 1; album <= 4; ++album) {
        for (int track = 1; track <= 4; ++track) {
            TTagRecord tags;
            tags.AlbumArtist = tags.Artist = QStringLiteral("Исполнитель %1").arg(album);
            tags.Album = QStringLiteral("Альбом %1").arg(album);
            tags.Title = QStringLiteral("Песня %1").arg(track);
            tags.Track = track;
            tags.Genre = album % 2 == 0 ? QStringLiteral("Рок") : QStringLiteral("Джаз");
            // Track 1 is named 4.mp3 and track 4 is 1.mp3, so an album put in order by file name
            // instead of by track comes out backwards and fails.
            const QString path = music + QStringLiteral("/%1/%2.mp3").arg(album).arg(5 - track);
            QVERIFY(MakeDir(QFileInfo(path).absolutePath()));
            QVERIFY(WriteTaggedFile(path, tags));
            files.emplace_back(path, QFileInfo(path).size());
            tagsOf.insert(path, tags);
        }
    }
    const TFileList fullList = MakeFileList(files);
    // The device is a folder with room for every file.
    const QString root = m_dir->FilePath(QStringLiteral("device"));
    QVERIFY(MakeDir(root));
    TDeviceRunSettings settings = SettingsFor(root);
    // Called before the row's own choices are set, so that they are laid over whatever this puts
    // into the settings.
    SetRefreshDraw(settings, {}, m_dir->FilePath(QStringLiteral("history.txt")));
    settings.Draw.Selection.GenreContains = genre;
    settings.Draw.Music.Albums = albums;
    settings.Draw.TagCacheFile = m_dir->FilePath(QStringLiteral("tags.sqlite"));
    if (artistTitle)
        settings.Layout.Naming = TDeviceNaming::ArtistTitle;

    // Planned through the job because genre, albums and names all need the tags, which this way
    // are read before the draw.
    const std::optional<TRun> run = RunThroughJobs(fullList, settings, 5);
    QVERIFY(run);
    const QString closing = DeviceRunClosingMessage(run->Result);
    QVERIFY2(!run->Result.Cancelled && run->Result.Copy.Failed == 0, qPrintable(closing));
    // The even albums are rock: two albums of four songs make 8. Without a genre all 16 pass, and
    // the folder has room for them, so the count must match exactly.
    const int passing = genre.isEmpty() ? 16 : 8;
    QCOMPARE(run->Plan.Write.Count(), passing);
    QCOMPARE(run->Result.Copy.Copied, passing);
    const TDeviceRecord record = ReadDeviceRecord(root);
    QCOMPARE(int(record.Files.size()), passing);
    QStringList playlist;
    int lastAlbum = 0;
    int lastTrack = 0;
    QSet<QString> albumsSeen;
    for (const TRecordedFile &file : record.Files) {
        QVERIFY2(tagsOf.contains(file.Source), qPrintable(file.Source));
        const TTagRecord &tags = tagsOf[file.Source];
        if (!genre.isEmpty())
            QCOMPARE(tags.Genre, QStringLiteral("Рок"));
        // Everything after the first space, further spaces included: the name without its number.
        const QString name = file.Path.section(u' ', 1);
        if (artistTitle)
            QCOMPARE(name,
                     tags.Artist + QStringLiteral(" - ") + tags.Title + QStringLiteral(".mp3"));
        else
            QCOMPARE(name, QFileInfo(file.Source).fileName());
        if (albums) {
            // Each album whole, in track order, one after another in play order.
            const int album = tags.Album.section(u' ', 1).toInt();
            if (album != lastAlbum) {
                // A new album may begin only after track 4 of the one before it. The last album
                // has no successor to trigger this check, but the total count covers it: were it
                // cut short, fewer files than expected would be recorded.
                QVERIFY2(lastAlbum == 0 || lastTrack == 4, qPrintable(file.Path));
                // An album met a second time would mean that it was split by another.
                QVERIFY(!albumsSeen.contains(tags.Album));
                albumsSeen.insert(tags.Album);
                QCOMPARE(tags.Track, 1);
            } else {
                QCOMPARE(tags.Track, lastTrack + 1);
            }
            lastAlbum = album;
            lastTrack = tags.Track;
        }
        // The length comes from the file, as the tags written by this test do not give one. It is
        // rounded to whole seconds, 1,500 ms to 2, and -1 is the usual M3U mark for an unknown
        // length.
        const qint64 ms = ReadFileTags(file.Source).value_or(TTagRecord()).LengthMs;
        playlist << QStringLiteral("#EXTINF:%1,%2 - %3")
                        .arg(ms > 0 ? std::llround(double(ms) / 1000.0) : -1)
                        .arg(tags.Artist, tags.Title)
                 << file.Path;
    }
    // The playlist plays them with their tags.
    QVERIFY(record.Playlist);
    // With tags known the playlist is the extended form, with a header and a line of length,
    // artist and title before each path. CheckDevice expects bare paths and cannot be used here.
    QCOMPARE(QString::fromUtf8(ReadAll(root + u'/' + record.Playlist->Path)),
             QStringLiteral("#EXTM3U\r\n") + playlist.join(QStringLiteral("\r\n")) +
                 QStringLiteral("\r\n"));
}

void TestDeviceRefresh::refreshWithConversionFillsByEstimates() {
    TSmallTmpfs fs(QStringLiteral("640k"));
    REQUIRE_MOUNTED(fs);
    const QString root = fs.Path();
    // FLAC files that by their own sizes would fill the device several times over.
    const QList<double> seconds = {0.6, 1.4, 0.9, 2.0, 1.1, 0.7, 1.8, 1.0, 1.3, 0.8,
                                   1.6, 0.5, 1.2, 0.9, 1.5, 0.6, 1.9, 1.0, 0.7, 1.4,
                                   1.1, 0.8, 1.7, 0.6, 1.2, 0.9, 1.3, 1.0, 0.7, 1.5};
    std::vector<TTestFile> files;
    for (int at = 0; at < seconds.size(); ++at) {
        const QString path =
            m_dir->FilePath(QStringLiteral("src/%1.flac").arg(at + 1, 2, 10, QChar(u'0')));
        TToneFile tone;
        tone.Seconds = seconds[at];
        tone.Tags = {{QStringLiteral("title"), QStringLiteral("Тон %1").arg(at + 1)},
                     {QStringLiteral("artist"), QStringLiteral("А")}};
        QVERIFY(MakeDir(QFileInfo(path).absolutePath()));
        QVERIFY(MakeToneFile(path, tone));
        files.emplace_back(path, QFileInfo(path).size());
    }
    const TFileList fullList = MakeFileList(files);
    TDeviceRunSettings settings = SettingsFor(root);
    SetRefreshDraw(settings, {}, m_dir->FilePath(QStringLiteral("history.txt")));
    settings.Draw.TagCacheFile = m_dir->FilePath(QStringLiteral("tags.sqlite"));
    // FLAC is lossless, so this rule takes in every source file.
    settings.Convert.Rule.When = TConvertWhen::Lossless;
    settings.Convert.CacheFolder = m_dir->FilePath(QStringLiteral("cache"));
    settings.Convert.Workers = 2;
    // Measured once, on the empty device: both rounds are held against the same figure, although
    // the second starts with a device already filled.
    const qint64 freeBefore = FreeSpaceOf(root)->FreeBytes;
    // Guards the premise of the test: if the sources did not far exceed the device, filling it by
    // their own sizes would look the same as filling it by estimates.
    QVERIFY(fullList.TotalBytes() > 3 * freeBefore);

    for (quint32 seed = 1; seed <= 2; ++seed) {
        const std::optional<TRun> run = RunThroughJobs(fullList, settings, seed);
        QVERIFY(run);
        const TDevicePlan &plan = run->Plan;
        const QString closing = DeviceRunClosingMessage(run->Result);
        // The plan counts the files by their estimates: far more than their own sizes let in.
        QVERIFY2(plan.Write.Count() > 8, qPrintable(DevicePlanSummary(plan)));
        // WriteBytes adds up the estimates, while Write.TotalBytes() adds up the sizes of the
        // sources.
        QVERIFY(plan.WriteBytes < plan.Write.TotalBytes() / 2);
        QVERIFY(plan.FreeAfterBytes < freeBefore / 5);
        QVERIFY2(!run->Result.Cancelled && run->Result.Copy.Failed == 0 &&
                     run->Result.FailureLines.isEmpty() && run->Result.RecordFailure.isEmpty() &&
                     run->Result.PlaylistFailure.isEmpty(),
                 qPrintable(closing));
        // An estimate may turn out smaller than the real file, so the last one may no longer fit.
        // One missing copy is allowed, a failed one is not.
        QVERIFY2(run->Result.Copy.Copied >= plan.Write.Count() - 1, qPrintable(closing));
        // Every copy is a whole converted file, the record and the playlist list them, and the
        // device is filled but for the room the record keeps.
        const TDeviceRecord record = ReadDeviceRecord(root);
        QCOMPARE(int(record.Files.size()), run->Result.Copy.Copied);
        for (const TRecordedFile &file : record.Files) {
            QVERIFY2(file.Path.endsWith(QStringLiteral(".opus")), qPrintable(file.Path));
            // The name alone would not show a cut-off copy or one that was never converted, so
            // each is decoded as well.
            QVERIFY(DecodeFile(root + u'/' + file.Path).DurationMs > 0);
        }
        // Looser than the fifth allowed to the plan above, because real sizes stray from the
        // estimates: of 640 KB the plan may leave up to 128 KB, the finished run up to 160 KB.
        QVERIFY2(run->Result.FreeBytes < freeBefore / 4,
                 qPrintable(QStringLiteral("%1 of %2 bytes left free\n")
                                .arg(run->Result.FreeBytes)
                                .arg(freeBefore) +
                            closing));
        QVERIFY(closing.contains(QStringLiteral("Записано: %1 файлов (%2 МБ)")
                                     .arg(run->Result.Copy.Copied)
                                     .arg(FormatMB(double(run->Result.WrittenBytes) / 1e6))));
    }
}

// The plan is put together by hand and never run, so the paths need not exist.
void TestDeviceRefresh::planText() {
    TDevicePlan plan;
    plan.Settings.Root = QStringLiteral("/media/u/STICK");
    // The summary gives a number of files and a sum that is set separately, so twelve empty
    // entries will do.
    plan.Remove.resize(12);
    plan.RemoveBytes = 480'500'000;
    plan.Write = MakeFileList(
        {{QStringLiteral("/s/a.mp3"), 250'000'000}, {QStringLiteral("/s/b.mp3"), 245'250'000}});
    plan.WriteBytes = plan.Write.TotalBytes();
    plan.FreeAfterBytes = 650'000;
    plan.Kept = {
        {{QStringLiteral("03 a.mp3"), 1, 1, QStringLiteral("x"), QStringLiteral("/s/a"), 1, 3},
         TKeptReason::Changed},
        {{QStringLiteral("07 b.mp3"), 1, 1, QStringLiteral("x"), QStringLiteral("/s/b"), 1, 7},
         TKeptReason::SourceGone}};
    // Sizes are in millions of bytes with two decimals: 250,000,000 + 245,250,000 = 495,250,000
    // gives 495,25, and 650,000 gives 0,65.
    QCOMPARE(DevicePlanSummary(plan),
             QStringLiteral("Удалить: 12 файлов (480,50 МБ) · Записать: 2 файлов (495,25 МБ) · "
                            "Останется свободно: 0,65 МБ"));
    QCOMPARE(
        DevicePlanText(plan).split(u'\n').mid(1),
        QStringList({QStringLiteral("Остаётся: /media/u/STICK/03 a.mp3 (изменён после записи)"),
                     QStringLiteral("Остаётся: /media/u/STICK/07 b.mp3 (источника больше нет)")}));
}

// As there is no GUI application, the test needs no display. The moc output follows because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDeviceRefresh)
#include "tst_devicerefresh.moc"
