// SPDX-License-Identifier: GPL-3.0-or-later
// The devices on the command line, driven as a process: the list of the removable volumes read
// from a mount table and a /sys/block of the test's own, a device named wrongly, the plan of a
// refresh against what the refresh then does, a device's profile, and an eject that fails.
#include "core/devices/devicerecord.h"
#include "core/tags/tagrecord.h"
#include "tests/support/smalltmpfs.h"
#include "tests/support/taggedfiles.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

struct TRun {
    // Stays -1 when the program did not start, ran out of time or crashed, so it cannot be
    // mistaken for an exit code the program chose.
    int Status = -1;
    QStringList Out; // the lines of standard output
    QString Err;
};

// A file that cannot be opened gives the same empty result as an empty file, so a comparison with
// expected content fails in both cases.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first and replaces a file that is already there. False means that the
// folder, the opening or the write failed.
bool WriteAll(const QString &path, const QByteArray &bytes) {
    if (!MakeDir(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Content that differs from file to file.
QByteArray ContentOf(int seed, qint64 bytes) {
    // The bytes start out undefined; the loop below sets each one.
    QByteArray content(bytes, Qt::Uninitialized);
    // Multiplying by an odd number modulo 2^32 never maps two seeds to one state, so files with
    // different seeds start from different states. The same seed gives the same bytes in each run.
    quint32 state = 2654435761u * static_cast<quint32>(seed + 1);
    for (qint64 at = 0; at < bytes; ++at) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after a short
        // period.
        content[at] = static_cast<char>(state >> 24);
    }
    return content;
}

// The system's tables as the program reads them, made by the test: a mount table and a
// /sys/block with the disks named, each removable.
class TFixtureTables {
public:
    // A volume of a removable disk mounted at a folder.
    void Add(const QString &device, const QString &mountPoint) {
        // "/dev/sdzz1" becomes "sdzz1", the name of the volume's folder in the block table.
        const QString name = device.mid(device.lastIndexOf(u'/') + 1);
        // A mount table separates its fields by blanks and writes a blank inside a path as \040.
        // "MY STICK" unescaped would push the later fields one place on. The type is given as vfat
        // whatever file system the folder really lies on.
        m_mounts += "40 29 8:17 / " + QFile::encodeName(mountPoint).replace(" ", "\\040") +
                    " rw,nosuid shared:12 - vfat " + QFile::encodeName(device) + " rw\n";
        WriteAll(m_dir.filePath(QStringLiteral("block/") + name + QStringLiteral("/removable")),
                 "1\n");
    }
    // Writes the tables; the environment that makes a run read them.
    QProcessEnvironment Environment() const {
        // The table is written afresh on each call from the volumes added so far, so Environment()
        // must be called again after a later Add() before a run can see that volume.
        WriteAll(m_dir.filePath(QStringLiteral("mountinfo")),
                 // The system's disk and memory file system are no removable volumes.
                 "30 1 8:1 / / rw - ext4 /dev/sda1 rw\n31 1 0:25 / /run rw - tmpfs tmpfs rw\n" +
                     m_mounts);
        // Without any Add() the folder would not exist, and the run is to find an empty block
        // table, not a missing one.
        MakeDir(m_dir.filePath(QStringLiteral("block")));
        // The test's own environment is the base, so that the program keeps the search paths and
        // other settings it needs to start.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VEDALIR_MOUNTINFO"),
                           m_dir.filePath(QStringLiteral("mountinfo")));
        environment.insert(QStringLiteral("VEDALIR_SYS_BLOCK"),
                           m_dir.filePath(QStringLiteral("block")));
        return environment;
    }

private:
    // Holds the files that the returned environment points to. The tables object must therefore
    // live until the last run that uses them has ended.
    QTemporaryDir m_dir;
    QByteArray m_mounts;
};

// Runs the program to its end and gathers its exit code and both outputs. It checks nothing
// itself; the callers judge the result.
TRun RunCli(const QStringList &arguments, const QProcessEnvironment &environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VEDALIR_CLI_PATH), arguments);
    TRun run;
    // False when the program could not be started or has not finished within two minutes. The
    // caller then gets Status -1 and no output.
    if (!process.waitForFinished(120000))
        return run;
    // The exit code means nothing after a crash, so a crash is reported as -1.
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Empty lines are dropped, so the closing line break adds no element and indexes count only
    // lines with text.
    run.Out = out.split(u'\n', Qt::SkipEmptyParts);
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A file system's identity for a volume of the tables: an exFAT image with a label on a loop
// device, which libblkid reads as it reads a stick. Needs root, losetup and mkfs.exfat; Why()
// tells what is missing.
class TLoopIdentity {
public:
    // Goes step by step: make an image file, format it with the label, attach it to a loop device,
    // read its UUID back. The first step that fails stores its reason and leaves m_uuid empty,
    // which is what Ready() looks at.
    explicit TLoopIdentity(const QString &label) {
        // The folders are named outright because an account's search path often lacks the sbin
        // ones. With a list given, findExecutable() looks only there.
        const QStringList sbin = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                  QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.exfat"), sbin);
        if (::geteuid() != 0 || mkfs.isEmpty()) {
            m_why = QStringLiteral("needs root and mkfs.exfat");
            return;
        }
        const QString image = m_dir.filePath(QStringLiteral("id.img"));
        QFile file(image);
        // resize() sets the length without writing 8 MiB of data.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 * 1024 * 1024)) {
            m_why = QStringLiteral("cannot make the image");
            return;
        }
        // The file is closed before mkfs.exfat, a separate process, writes to the same image.
        file.close();
        QProcess process;
        process.start(mkfs, {QStringLiteral("-L"), label, image});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            m_why = QStringLiteral("mkfs.exfat failed");
            return;
        }
        // With -f --show, losetup takes the first free loop device and prints its name. That
        // output is the only way to learn which device to read and later to detach.
        process.start(QStringLiteral("losetup"),
                      {QStringLiteral("-f"), QStringLiteral("--show"), image});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            m_why = QStringLiteral("losetup failed: ") +
                    QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            return;
        }
        m_device = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        // "-o value" with "-s UUID" prints the bare UUID, so trimming the line break is all the
        // parsing needed.
        process.start(QStringLiteral("blkid"),
                      {QStringLiteral("-s"), QStringLiteral("UUID"), QStringLiteral("-o"),
                       QStringLiteral("value"), m_device});
        if (process.waitForFinished(60000) && process.exitCode() == 0)
            m_uuid = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        // m_device is already set at this point, so the destructor still detaches the loop device
        // when only the UUID could not be read.
        if (m_uuid.isEmpty())
            m_why = QStringLiteral("blkid does not read the image's UUID");
    }
    // The body runs before the members are destroyed, so the loop device is detached while its
    // image still exists in m_dir.
    ~TLoopIdentity() {
        if (!m_device.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    }
    // A copy would detach the same loop device a second time.
    TLoopIdentity(const TLoopIdentity &) = delete;
    TLoopIdentity &operator=(const TLoopIdentity &) = delete;

    bool Ready() const { return !m_uuid.isEmpty(); }
    QString Why() const { return m_why; }
    QString Device() const { return m_device; }
    QString Uuid() const { return m_uuid; }

private:
    QTemporaryDir m_dir;
    QString m_device;
    QString m_uuid;
    QString m_why;
};

// The lines of a plan that begin with a mark ("- " or "+ "), without it.
QStringList MarkedLines(const QStringList &lines, const QString &mark) {
    QStringList marked;
    for (const QString &line : lines) {
        // The order of the lines is kept, because the plan's order is later compared with the
        // order of writing. With the mark "- ", the line "- /mnt/a.mp3" gives "/mnt/a.mp3"; a line
        // without the mark is left out.
        if (line.startsWith(mark))
            marked << line.mid(mark.size());
    }
    return marked;
}

} // namespace

// Each test builds a source folder and a settings file in a fresh temporary folder, describes its
// devices in TFixtureTables, starts the program with that environment and then looks at the exit
// code, the output and the record left on the device. The "devices" are ordinary folders or small
// memory file systems, so no real stick is touched. The exit codes expected are 0 for success, 1
// for an eject that failed and 2 for arguments that do not fit.
class TestDeviceCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row too, so the records and settings of one row cannot reach the next.
    void init() { m_dir = std::make_unique<TTempCurrentDir>(); }
    void cleanup() { m_dir.reset(); }

    void listDevices();
    void badDevice_data();
    void badDevice();
    void planIsWhatTheRefreshDoes_data();
    void planIsWhatTheRefreshDoes();
    void profileApplies();
    void ejectThatFailsSaysWhy();

private:
    // A source folder of files from 20 KB to about 200 KB, and a settings file that names it.
    QString MakeSourceAndSettings(int files, const QByteArray &more = {}) {
        const QString source = m_dir->FilePath(QStringLiteral("src"));
        // Files are dealt out to five folders by at % 5, so "Песня 7" lies in "Альбом 2". Sizes
        // wrap within 20,000 to 199,999 bytes: file 1 has 27,919 and file 23 has 22,137.
        for (int at = 0; at < files; ++at) {
            const QString path =
                source + QStringLiteral("/Альбом %1/Песня %2.mp3").arg(at % 5).arg(at);
            if (!WriteAll(path, ContentOf(at, 20'000 + (at * 7919) % 180'000)))
                return {};
        }
        const QString settings = m_dir->FilePath(QStringLiteral("data.ini"));
        if (!WriteAll(settings, "[Path]\nDirIn=" + source.toUtf8() + "\n" + more))
            return {};
        return settings;
    }

    // A source folder of albums of tagged songs, "Рок 1", "Джаз 2", ... with the songs named by
    // their track numbers, and a settings file that names it.
    QString MakeAlbumsAndSettings() {
        const QString source = m_dir->FilePath(QStringLiteral("src"));
        for (int album = 1; album <= 8; ++album) {
            // Even albums are "Рок" and odd ones "Джаз", which gives the folders "Джаз 1", "Рок 2"
            // and so on to "Рок 8": four albums and sixteen songs for each genre.
            const QString genre = album % 2 == 0 ? QStringLiteral("Рок") : QStringLiteral("Джаз");
            for (int track = 1; track <= 4; ++track) {
                TTagRecord tags;
                tags.Artist = QStringLiteral("Исполнитель %1").arg(album);
                tags.Album = QStringLiteral("Альбом %1").arg(album);
                tags.Title = QStringLiteral("Песня %1").arg(track);
                tags.Track = track;
                tags.Genre = genre;
                const QString path =
                    source + QStringLiteral("/%1 %2/%3.mp3").arg(genre).arg(album).arg(track);
                // The folder is made before the tagged file is written into it. The last argument
                // varies with album and track between 6 and 15; album 2, track 1 gets 6 + 11 % 10
                // = 7.
                if (!MakeDir(QFileInfo(path).absolutePath()) ||
                    !WriteTaggedFile(path, tags, 6 + (album * 3 + track * 5) % 10))
                    return {};
            }
        }
        const QString settings = m_dir->FilePath(QStringLiteral("data.ini"));
        if (!WriteAll(settings, "[Path]\nDirIn=" + source.toUtf8() + "\n"))
            return {};
        return settings;
    }

    std::unique_ptr<TTempCurrentDir> m_dir;
};

void TestDeviceCli::listDevices() {
    // The blank in the name takes the path through the \040 escape and back.
    const QString stick = m_dir->FilePath(QStringLiteral("MY STICK"));
    const QString card = m_dir->FilePath(QStringLiteral("CARD"));
    QVERIFY(MakeDir(stick) && MakeDir(card));
    TFixtureTables tables;
    // Only the system's own two mounts are in the table at this point. Neither may be listed, and
    // finding no device is a success with empty output.
    const TRun none = RunCli({QStringLiteral("--list-devices")}, tables.Environment());
    QCOMPARE(none.Status, 0);
    QVERIFY(none.Out.isEmpty());

    tables.Add(QStringLiteral("/dev/sdzz1"), stick);
    // A name without a partition number, as for a card that is mounted as a whole disk.
    tables.Add(QStringLiteral("/dev/mmcblkzz"), card);
    const TRun run = RunCli({QStringLiteral("--list-devices")}, tables.Environment());
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Out.size(), 2);
    // The "stick" is a folder on the test's own file system, so its expected size is that file
    // system's.
    const QStorageInfo storage(stick);
    // Label, size, free, file system, mount point, UUID (none read from a missing device).
    const QStringList fields = run.Out[0].split(u'\t');
    QCOMPARE(fields.size(), 6);
    // The device node does not exist and so no label can be read; the name of the mount folder
    // stands in for it.
    QCOMPARE(fields[0], QStringLiteral("MY STICK"));
    QCOMPARE(fields[1].toLongLong(), storage.bytesTotal());
    // Free space can change between the run and this check, so it is only held within bounds.
    QVERIFY(fields[2].toLongLong() > 0 && fields[2].toLongLong() <= storage.bytesTotal());
    QCOMPARE(fields[3], QStringLiteral("vfat"));
    QCOMPARE(fields[4], stick);
    // The UUID is empty but its tab is still printed, which is why there are six fields.
    QCOMPARE(fields[5], QString());
    // The devices come out in the order of the mount table.
    QVERIFY(run.Out[1].startsWith(QStringLiteral("CARD\t")));
}

// Each row gives only the arguments in question and a part of the expected error text; badDevice()
// puts the settings file before them and sets up two volumes labelled "CAR" and "Car".
void TestDeviceCli::badDevice_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown") << QStringList{QStringLiteral("--device"), QStringLiteral("OTHER"),
                                            QStringLiteral("--plan")}
                             << QStringLiteral("устройство не найдено: OTHER");
    // Labels are matched without regard to letter case, so "car" fits both volumes and the program
    // refuses to pick one.
    QTest::newRow("a label of two")
        << QStringList{QStringLiteral("--device"), QStringLiteral("car"), QStringLiteral("--plan")}
        << QStringLiteral("метка «car» есть у нескольких устройств");
    QTest::newRow("the refresh of no device")
        << QStringList{QStringLiteral("--refresh")}
        << QStringLiteral("параметру --refresh нужен --device");
    QTest::newRow("eject of no device") << QStringList{QStringLiteral("--eject")}
                                        << QStringLiteral("параметру --eject нужен --device");
    QTest::newRow("a device and a target")
        << QStringList{QStringLiteral("--device"), QStringLiteral("CAR"),
                       QStringLiteral("--target"), QStringLiteral("/tmp")}
        << QStringLiteral("параметры --device и --target исключают друг друга");
    QTest::newRow("the plan of a playlist")
        << QStringList{QStringLiteral("--device"), QStringLiteral("CAR"), QStringLiteral("--plan"),
                       QStringLiteral("--playlist"), QStringLiteral("x.m3u")}
        << QStringLiteral("параметры --plan и --playlist исключают друг друга");
}

void TestDeviceCli::badDevice() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const QString settings = MakeSourceAndSettings(3);
    QVERIFY(!settings.isEmpty());
    TFixtureTables tables;
    // The first letter of each path completes the device name: "a/CAR" becomes /dev/sdza and
    // "b/Car" becomes /dev/sdzb, so the two volumes differ in device and mount point though their
    // labels clash.
    for (const QString &name : {QStringLiteral("a/CAR"), QStringLiteral("b/Car")}) {
        QVERIFY(MakeDir(m_dir->FilePath(name)));
        tables.Add(QStringLiteral("/dev/sdz") + name.front(), m_dir->FilePath(name));
    }
    const TRun run = RunCli(QStringList{QStringLiteral("--settings"), settings} + arguments,
                            tables.Environment());
    QCOMPARE(run.Status, 2);
    QVERIFY2(run.Err.contains(reason), qPrintable(run.Err));
    // The refusal must come before anything is written, so the volume "CAR" has no device record
    // afterwards.
    QVERIFY(!QFileInfo::exists(DeviceRecordPath(m_dir->FilePath(QStringLiteral("a/CAR")))));
}

void TestDeviceCli::planIsWhatTheRefreshDoes_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("the plain draw") << QStringList();
    // The genre is given in small letters while the tags hold "Рок", so this row also relies on
    // matching that ignores letter case.
    QTest::newRow("whole albums of a genre") << QStringList{
        QStringLiteral("--albums"), QStringLiteral("--genre"), QStringLiteral("рок")};
}

void TestDeviceCli::planIsWhatTheRefreshDoes() {
    QFETCH(QStringList, options);
    // Only the album row has options, so their presence also selects the tagged sources and the
    // smaller file system.
    const bool albums = !options.isEmpty();
    TSmallTmpfs fs(albums ? QStringLiteral("2M") : QStringLiteral("4M"));
    REQUIRE_MOUNTED(fs);
    const QString settings = albums ? MakeAlbumsAndSettings() : MakeSourceAndSettings(60);
    QVERIFY(!settings.isEmpty());
    TFixtureTables tables;
    tables.Add(QStringLiteral("/dev/sdzz1"), fs.Path());
    QProcessEnvironment environment = tables.Environment();
    // Puts the program's cache in the temporary folder, so that the run neither reads nor changes
    // the one of the account running the tests.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->FilePath(QStringLiteral("xdg")));
    // A file that no run has recorded. It lies on the device through both refreshes and must come
    // out unchanged.
    const QString mine = fs.FilePath(QStringLiteral("мой.txt"));
    QVERIFY(WriteAll(mine, "mine"));
    // Plan and refresh differ in one argument only. With the same seed and the same device state
    // both must arrive at the same draw, which is what makes them comparable.
    const auto run = [&](const QString &what, const QString &seed) {
        return RunCli(QStringList{QStringLiteral("--settings"), settings,
                                  QStringLiteral("--device"), fs.Path(), what,
                                  QStringLiteral("--seed"), seed, QStringLiteral("--quiet")} +
                          options,
                      environment);
    };

    // The first round starts on a device without recorded files and has nothing to remove. The
    // second finds the files of the first and has to plan their removal; a new seed makes it a new
    // draw.
    for (const QString &seed : {QStringLiteral("7"), QStringLiteral("8")}) {
        // Taken before the plan, to show that planning writes nothing and to know how many files
        // the refresh has to replace.
        const TDeviceRecord before = ReadDeviceRecord(fs.Path());
        // Hidden files are counted too, so a dot file left by the plan would be noticed.
        const QStringList entries = QDir(fs.Path()).entryList(QDir::Files | QDir::Hidden);
        const TRun plan = run(QStringLiteral("--plan"), seed);
        QCOMPARE(plan.Status, 0);
        QVERIFY2(!plan.Out.isEmpty() && plan.Out[0].startsWith(QStringLiteral("Удалить: ")),
                 qPrintable(plan.Out.join(u'\n')));
        // The plan changes nothing, and says the same again.
        QCOMPARE(ReadDeviceRecord(fs.Path()), before);
        QCOMPARE(QDir(fs.Path()).entryList(QDir::Files | QDir::Hidden), entries);
        QCOMPARE(run(QStringLiteral("--plan"), seed).Out, plan.Out);
        const QStringList removals = MarkedLines(plan.Out, QStringLiteral("- "));
        const QStringList writes = MarkedLines(plan.Out, QStringLiteral("+ "));
        // Guards against a plan that is nearly empty, and makes the first four entries safe to
        // index in the album check below.
        QVERIFY(writes.size() > 5);
        // Each recorded file has to be listed for removal, including one that the new draw may
        // bring back.
        QCOMPARE(removals.size(), static_cast<qsizetype>(before.Files.size()));
        if (albums) {
            // Songs of the genre only, the first album whole in track order; the room left
            // after the last whole album takes single songs.
            for (const QString &path : writes)
                QVERIFY2(path.contains(QStringLiteral("/Рок ")), qPrintable(path));
            // The first entry's folder stands for the album; tracks 1 to 4 must follow each other
            // from there.
            const QString album = QFileInfo(writes[0]).absolutePath();
            for (int track = 1; track <= 4; ++track)
                QCOMPARE(writes[track - 1], album + QStringLiteral("/%1.mp3").arg(track));
        }

        const TRun refresh = run(QStringLiteral("--refresh"), seed);
        QVERIFY2(refresh.Status == 0, qPrintable(refresh.Err));
        // The run did what the plan said: the files of the last run gone, the new ones written
        // in the plan's order.
        const TDeviceRecord after = ReadDeviceRecord(fs.Path());
        // The record keeps a source path and a run number for each file. Filtering by the last run
        // leaves what this refresh wrote, in the order of the record, and that must equal the plan
        // line by line.
        QStringList written;
        for (const TRecordedFile &file : after.Files) {
            if (file.Run == after.LastRun)
                written << file.Source;
        }
        QCOMPARE(written, writes);
        for (const QString &path : removals) {
            // A removed path may exist again when the new draw wrote a file under the same name,
            // so it only has to be gone if the new record does not list it. Recorded paths are
            // relative to the device, hence the prefix.
            const bool drawnAgain =
                std::any_of(after.Files.begin(), after.Files.end(), [&](const TRecordedFile &file) {
                    return fs.Path() + u'/' + file.Path == path;
                });
            QVERIFY2(drawnAgain || !QFileInfo::exists(path), qPrintable(path));
        }
        QCOMPARE(ReadAll(mine), QByteArray("mine"));
    }
}

void TestDeviceCli::profileApplies() {
    TSmallTmpfs fs(QStringLiteral("4M"));
    REQUIRE_MOUNTED(fs);
    // The device's identity and its contents come from two places: the label and UUID are read
    // from the loop device, while the files go to the memory file system. The table entry added
    // below ties them together.
    const TLoopIdentity identity(QStringLiteral("ПЛЕЕР"));
    if (!identity.Ready())
        QSKIP(qPrintable(QStringLiteral("needs a file system's identity: ") + identity.Why()));
    // The device's profile: a sub-folder, no numbers, no playlist, 1 MB.
    const QString settings = MakeSourceAndSettings(
        40, "[Name]\nCheckName=1\n[Device " + identity.Uuid().toUtf8() +
                "]\nSubFolder=Музыка/Новое\nSizeRule=fixed\nSize=1\nNumbered=0\nPlaylist=0\n");
    QVERIFY(!settings.isEmpty());
    TFixtureTables tables;
    tables.Add(identity.Device(), fs.Path());
    const QProcessEnvironment environment = tables.Environment();

    const TRun listed = RunCli({QStringLiteral("--list-devices")}, environment);
    QCOMPARE(listed.Out.size(), 1);
    // Here the device can be read, so the label comes from its file system and not from the mount
    // folder.
    QCOMPARE(listed.Out[0].section(u'\t', 0, 0), QStringLiteral("ПЛЕЕР"));
    QCOMPARE(listed.Out[0].section(u'\t', 5, 5), identity.Uuid());

    // Named by its label in another letter case.
    const TRun run =
        RunCli({QStringLiteral("--settings"), settings, QStringLiteral("--device"),
                QStringLiteral("плеер"), QStringLiteral("--refresh"), QStringLiteral("--quiet")},
               environment);
    QVERIFY2(run.Status == 0, qPrintable(run.Err));
    const TDeviceRecord record = ReadDeviceRecord(fs.Path());
    QVERIFY(!record.Files.empty());
    QVERIFY(!record.Playlist);
    qint64 bytes = 0;
    for (const TRecordedFile &file : record.Files) {
        // The copy's name follows the sub-folder directly: the album folder of the source is not
        // carried over, and no number stands before "Песня".
        QVERIFY2(file.Path.startsWith(QStringLiteral("Музыка/Новое/Песня ")),
                 qPrintable(file.Path));
        // In the record, 0 stands for a copy without a number.
        QCOMPARE(file.Number, 0);
        bytes += file.Size;
    }
    // The profile's Size=1 means one million bytes, not 1,048,576.
    QVERIFY(bytes <= 1'000'000);

    // An option given wins over the profile: the numbers on for this run.
    const TRun numbered =
        RunCli({QStringLiteral("--settings"), settings, QStringLiteral("--device"), identity.Uuid(),
                QStringLiteral("--refresh"), QStringLiteral("--number"), QStringLiteral("--quiet")},
               environment);
    QVERIFY2(numbered.Status == 0, qPrintable(numbered.Err));
    const TDeviceRecord again = ReadDeviceRecord(fs.Path());
    QVERIFY(!again.Files.empty());
    // Numbering starts at 1 for the first recorded file, and its name carries it as "01". The
    // sub-folder still comes from the profile, so --number overrides that one setting and not the
    // whole profile.
    QCOMPARE(again.Files.front().Number, 1);
    QVERIFY(again.Files.front().Path.startsWith(QStringLiteral("Музыка/Новое/01 ")));
}

void TestDeviceCli::ejectThatFailsSaysWhy() {
    // A device that the disk service does not know cannot be ejected: the run says why and
    // fails, alone or after a refresh.
    const QString stick = m_dir->FilePath(QStringLiteral("STICK"));
    QVERIFY(MakeDir(stick));
    const QString settings = MakeSourceAndSettings(10);
    QVERIFY(!settings.isEmpty());
    TFixtureTables tables;
    tables.Add(QStringLiteral("/dev/sdzz1"), stick);
    // An eject alone is given no settings file and no source folder.
    const TRun alone =
        RunCli({QStringLiteral("--device"), QStringLiteral("STICK"), QStringLiteral("--eject")},
               tables.Environment());
    QCOMPARE(alone.Status, 1);
    // The colon after the mount point is part of the check, because the reason follows it.
    QVERIFY2(alone.Err.contains(QStringLiteral("Не удалось извлечь устройство ") + stick + u':'),
             qPrintable(alone.Err));
    QVERIFY(QFileInfo(stick).isDir());

    // The size takes a decimal comma: 0,1 is 100,000 bytes. The ten sources have 20,000 to 91,271
    // bytes, so any one of them fits but not all together.
    const TRun after =
        RunCli({QStringLiteral("--settings"), settings, QStringLiteral("--device"),
                QStringLiteral("STICK"), QStringLiteral("--refresh"), QStringLiteral("--size"),
                QStringLiteral("0,1"), QStringLiteral("--eject"), QStringLiteral("--quiet")},
               tables.Environment());
    // The failed eject decides the exit code even though the refresh before it went through.
    QCOMPARE(after.Status, 1);
    QVERIFY2(after.Err.contains(QStringLiteral("Не удалось извлечь устройство")),
             qPrintable(after.Err));
    // The refresh went before the eject.
    QVERIFY(!ReadDeviceRecord(stick).Files.empty());
}

// The program under test runs as a process of its own, so this side needs only a core application
// and no display.
QTEST_GUILESS_MAIN(TestDeviceCli)
#include "tst_devicecli.moc"
