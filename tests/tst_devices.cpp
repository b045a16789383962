// SPDX-License-Identifier: GPL-3.0-or-later
// The removable volumes: the mount table and /sys/block read from fixture texts, the disk
// service's objects, the file system's identity, the watcher, and the disk service itself on a
// bus of the test's own where it can start.
#include "core/devices/udisks.h"
#include "core/devices/volumes.h"
#include "core/devices/volumewatcher.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// A column of a data table is carried in a QVariant, as TUdisksObjects is in udisksVolumes_data,
// and that needs a declared metatype. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::vector<TBlockDisk>)
Q_DECLARE_METATYPE(TUdisksObjects)

namespace {

// Makes the parent folders first, so a fixture such as sdb/sdb1/partition can be written into an
// empty folder in one call. An existing file is overwritten.
bool WriteAll(const QString &path, const QByteArray &bytes) {
    if (!MakeDir(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // A short write counts as a failure. The file closes when it goes out of scope, so a caller
    // can read it back as soon as this returns.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds one line in the form of /proc/self/mountinfo. The mount numbers 40 and 29 and the options
// are the same on each line, so lines differ just in the four arguments. Nothing is escaped here:
// the caller passes the point as the kernel writes it, with \040 for a blank.
QByteArray MountLine(const QByteArray &number, const QByteArray &point, const QByteArray &type,
                     const QByteArray &source) {
    return "40 29 " + number + " / " + point + " rw,nosuid,nodev shared:12 - " + type + ' ' +
           source + " rw,relatime\n";
}

// A machine with an internal disk, a USB stick with one partition, a memory card read whole,
// a USB hard disk that calls itself fixed and a loop device.
QByteArray MachineMounts() {
    // The order is part of the fixture: removableVolumesOfTheMountTable expects the volumes in
    // this order, and of the two lines with 8:17 the earlier one has to win.
    return MountLine("8:1", "/", "ext4", "/dev/sda1") +
           MountLine("0:25", "/run", "tmpfs", "tmpfs") +
           MountLine("8:17", "/media/u/MY\\040STICK", "vfat", "/dev/sdb1") +
           MountLine("179:0", "/media/u/CARD", "exfat", "/dev/mmcblk0") +
           MountLine("8:33", "/media/u/Backup", "fuseblk", "/dev/sdc1") +
           MountLine("7:0", "/mnt/image", "exfat", "/dev/loop0") +
           // The stick mounted a second time: it is one volume.
           MountLine("8:17", "/mnt/again", "vfat", "/dev/sdb1");
}

std::vector<TBlockDisk> MachineDisks() {
    // The fields are the name, the text of the removable file with its line feed, whether the disk
    // hangs on USB, and the partitions. sdc has "0\n" and counts through USB alone; mmcblk0 has no
    // partitions, so its mount can be matched just by the disk's own name.
    return {
        {QStringLiteral("loop0"), "0\n", false, {}},
        {QStringLiteral("mmcblk0"), "1\n", false, {}},
        {QStringLiteral("sda"), "0\n", false, {QStringLiteral("sda1"), QStringLiteral("sda2")}},
        {QStringLiteral("sdb"), "1\n", true, {QStringLiteral("sdb1")}},
        {QStringLiteral("sdc"), "0\n", true, {QStringLiteral("sdc1")}},
    };
}

// Keeps order and duplicates, so comparing the result with a list also checks that no volume is
// given twice.
QStringList MountPointsOf(const std::vector<TRemovableVolume> &volumes) {
    QStringList points;
    for (const TRemovableVolume &volume : volumes)
        points << volume.MountPoint;
    return points;
}

// Builds a mounted exFAT block whose other values follow from its object path:
// .../block_devices/sdb1 gives the device /dev/sdb1 and the UUID UUID-sdb1. Label and hints keep
// their defaults, and the rows of udisksVolumes_data change the hints they need.
TUdisksBlock Block(const QString &object, const QString &drive, const QStringList &points) {
    TUdisksBlock block;
    block.Object = object;
    // Takes what follows the last slash. Without a slash lastIndexOf gives -1, so mid starts at 0
    // and the whole name is taken.
    block.Device = QStringLiteral("/dev/") + object.mid(object.lastIndexOf(u'/') + 1);
    block.Drive = drive;
    block.HasFileSystem = true;
    block.MountPoints = points;
    block.Uuid = QStringLiteral("UUID-") + object.mid(object.lastIndexOf(u'/') + 1);
    block.Type = QStringLiteral("exfat");
    block.Size = 512'000'000;
    return block;
}

// Both paths end in a slash, so a name is appended as it is.
const QString BlockPath = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");
const QString DrivePath = QStringLiteral("/org/freedesktop/UDisks2/drives/");

// A system bus of the test's own with the disk service on it, where both can start (root,
// the programs installed); otherwise Why() tells why not.
class TPrivateDiskService {
public:
    // Starts the bus, then the service on it, then connects, since each step needs the one before.
    // A step that fails leaves its reason in m_why and returns with m_running still false;
    // processes started by then are left to the destructor.
    TPrivateDiskService() {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("the disk service needs root");
            return;
        }
        // dbus-daemon is looked up in PATH, but udisksd is a helper that is not normally there, so
        // it is asked for at one fixed place. Where it lies elsewhere, the test is skipped.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString udisksd = QStringLiteral("/usr/libexec/udisks2/udisksd");
        if (daemon.isEmpty() || !QFileInfo(udisksd).isExecutable()) {
            m_why = QStringLiteral("dbus-daemon or udisksd is missing");
            return;
        }
        // The socket and the configuration lie in the temporary folder, so they vanish with it and
        // two runs at once do not meet.
        const QString socket = m_dir.filePath(QStringLiteral("bus"));
        const QString config = m_dir.filePath(QStringLiteral("system.conf"));
        // A bus of the system type lets nobody own a name unless a rule allows it, so without this
        // policy udisksd could not take its name and the test could not call it.
        WriteAll(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus "
                         "Configuration 1.0//EN\" "
                         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>system</type><listen>unix:path=" +
                             QFile::encodeName(socket) +
                             "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow user=\"*\"/><allow own=\"*\"/>"
                             "<allow send_type=\"method_call\"/><allow send_destination=\"*\"/>"
                             "<allow receive_sender=\"*\"/></policy></busconfig>\n");
        m_address = QStringLiteral("unix:path=") + socket;
        // With --nofork the daemon stays the child that m_bus started. If it went into the
        // background, m_bus would see its process end and the destructor could not stop the real
        // one.
        m_bus.start(daemon,
                    {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork")});
        // waitForStarted tells only that the program was launched. The socket appears once the
        // daemon listens, and udisksd must not start before that, because it connects as it
        // starts.
        if (!m_bus.waitForStarted() ||
            !QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000)) {
            m_why = QStringLiteral("dbus-daemon did not start");
            return;
        }
        // The variable leads udisksd to the private bus instead of the machine's own. It is set
        // for that process alone; this test's environment stays as it was.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_service.setProcessEnvironment(environment);
        m_service.start(udisksd, {});
        if (!m_service.waitForStarted()) {
            m_why = QStringLiteral("udisksd did not start");
            return;
        }
        // The name given here is the one the destructor disconnects, so the two must be changed
        // together. QDBusConnection has no default constructor, hence the pointer, which stays
        // null until the bus is up.
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("tst_devices")));
        // The service takes its name on the bus some time after its process starts, so it is asked
        // again until an answer comes, for at most 20 seconds. An answer with no block devices
        // counts too.
        const bool answered =
            QTest::qWaitFor([&] { return ReadUdisksObjects(*m_connection).has_value(); }, 20000);
        if (!answered) {
            m_why = QStringLiteral("udisksd does not answer on the bus");
            return;
        }
        // Set last, so true means that every step above succeeded and Connection() may be used.
        m_running = true;
    }
    // Lets go of the connection first, then stops the service before the bus it talks on. It also
    // runs after a constructor that returned early: a process that was never started is in the
    // state NotRunning and is passed over.
    ~TPrivateDiskService() {
        m_connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tst_devices"));
        for (QProcess *process : {&m_service, &m_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                // A process that ignores the request for 5 seconds is killed. The wait after that
                // collects the killed process and returns at once if it had already ended, so a
                // QProcess is not destroyed while its program runs.
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    TPrivateDiskService(const TPrivateDiskService &) = delete;
    TPrivateDiskService &operator=(const TPrivateDiskService &) = delete;

    bool Running() const { return m_running; }
    QString Why() const { return m_why; }
    // Valid only when Running() is true; after an early failure the pointer may be null.
    const QDBusConnection &Connection() const { return *m_connection; }

private:
    // Declared first and so destroyed last: the folder with the socket outlives both processes.
    QTemporaryDir m_dir;
    QString m_address;
    QProcess m_bus;
    QProcess m_service;
    std::unique_ptr<QDBusConnection> m_connection;
    bool m_running = false;
    QString m_why;
};

// Makes an exFAT file system with a label in an image file, or tells why it cannot.
QString MakeExfatImage(const QString &image, const QString &label) {
    // The sbin folders are often missing from an ordinary user's PATH. A list given to
    // findExecutable is searched instead of PATH, so the bin folders are named as well.
    const QStringList sbin = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                              QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.exfat"), sbin);
    if (mkfs.isEmpty())
        return QStringLiteral("mkfs.exfat is missing");
    QFile file(image);
    // resize gives the image its length of 8 MiB, 8388608 bytes, without writing any data;
    // mkfs.exfat needs the room to be there before it starts.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(8 * 1024 * 1024))
        return QStringLiteral("cannot make the image");
    file.close();
    QProcess process;
    process.start(mkfs, {QStringLiteral("-L"), label, image});
    // waitForFinished is also false when the program could not be started or ran longer than a
    // minute.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("mkfs.exfat failed");
    return {};
}

} // namespace

// Qt Test runs the slots in the order of their declaration. A slot whose name ends in _data fills
// a table, and the slot of the same name without the ending then runs once for each row.
class TestDevices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mountInfoFields_data();
    void mountInfoFields();
    void mountInfoPassesOverBrokenLines();
    void removableVolumesOfTheMountTable();
    void blockDisksOfASysFolder();
    void udisksVolumes_data();
    void udisksVolumes();
    void findVolumeByName_data();
    void findVolumeByName();
    void identityOfAnExfatImage();
    void uuidFromTheDiskLinks();
    void watcherFollowsTheMountTable();
    void diskServiceOnAPrivateBus();
};

void TestDevices::mountInfoFields_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("source");

    QTest::newRow("plain") << MountLine("8:17", "/media/u/STICK", "vfat", "/dev/sdb1")
                           << QStringLiteral("/media/u/STICK") << QStringLiteral("vfat")
                           << QStringLiteral("/dev/sdb1");
    // The kernel writes such characters as a backslash and three octal digits: \040 is 32, a
    // blank, \011 is 9, a tab, and \134 is 92, the backslash itself. The doubled backslashes are
    // C++ spelling; the parser sees one.
    QTest::newRow("blank, tab and backslash escaped")
        << MountLine("8:17", "/media/u/My\\040Stick\\011a\\134b", "exfat", "/dev/sdb1")
        << QStringLiteral("/media/u/My Stick\ta\\b") << QStringLiteral("exfat")
        << QStringLiteral("/dev/sdb1");
    // A raw line feed would end the record, so the name can hold one only as \012, and the text
    // must be split into lines before it is unescaped.
    QTest::newRow("line feed escaped")
        << MountLine("8:17", "/mnt/a\\012b", "vfat", "/dev/sdb1") << QStringLiteral("/mnt/a\nb")
        << QStringLiteral("vfat") << QStringLiteral("/dev/sdb1");
    // The kernel does not escape these bytes, so the parser gets twelve bytes and has to decode
    // them as UTF-8 into six letters.
    QTest::newRow("Cyrillic in UTF-8")
        << MountLine("8:17", "/media/u/\xd0\x9c\xd1\x83\xd0\xb7\xd1\x8b\xd0\xba\xd0\xb0", "vfat",
                     "/dev/sdb1")
        << QStringLiteral("/media/u/Музыка") << QStringLiteral("vfat")
        << QStringLiteral("/dev/sdb1");
    // 9 is no octal digit, so \9b must come through unchanged, backslash included.
    QTest::newRow("a backslash that is no escape stays")
        << MountLine("8:17", "/mnt/a\\9b", "vfat", "/dev/sdb1") << QStringLiteral("/mnt/a\\9b")
        << QStringLiteral("vfat") << QStringLiteral("/dev/sdb1");
    // Any number of optional fields may stand before the lone "-", three here and none in the next
    // row. Type and source can therefore be found only by counting from the "-", not from the
    // start of the line.
    QTest::newRow("several optional fields")
        << QByteArray("40 29 8:17 / /media/s rw shared:12 master:3 propagate_from:2 - "
                      "fuseblk /dev/sdb1 rw,user_id=0\n")
        << QStringLiteral("/media/s") << QStringLiteral("fuseblk") << QStringLiteral("/dev/sdb1");
    QTest::newRow("no optional field")
        << QByteArray("40 29 8:17 / /media/s rw - vfat /dev/sdb1 rw\n")
        << QStringLiteral("/media/s") << QStringLiteral("vfat") << QStringLiteral("/dev/sdb1");
}

void TestDevices::mountInfoFields() {
    QFETCH(QByteArray, line);
    QFETCH(QString, mountPoint);
    QFETCH(QString, type);
    QFETCH(QString, source);
    const std::vector<TMountEntry> entries = ParseMountInfo(line);
    // A failed QCOMPARE returns from the slot, so entries[0] is not reached when the list is
    // empty.
    QCOMPARE(entries.size(), 1u);
    QCOMPARE(entries[0].DeviceNumber, QStringLiteral("8:17"));
    QCOMPARE(entries[0].MountPoint, mountPoint);
    QCOMPARE(entries[0].FileSystem, type);
    QCOMPARE(entries[0].Source, source);
}

void TestDevices::mountInfoPassesOverBrokenLines() {
    // The whole line stands between broken ones, so the parser must neither stop at the first bad
    // line nor keep a half-read entry from the last.
    const QByteArray text = "\n40 29 8:17 / /a rw shared:1\n" // no "-"
                            "40 29 8:17 / /b rw -\n"          // nothing after it
                            "garbage\n" +
                            MountLine("8:17", "/c", "vfat", "/dev/sdb1") +
                            "40 29 8:18 / /d rw - vfat"; // no source, no line end
    const std::vector<TMountEntry> entries = ParseMountInfo(text);
    QCOMPARE(entries.size(), 1u);
    QCOMPARE(entries[0].MountPoint, QStringLiteral("/c"));
}

void TestDevices::removableVolumesOfTheMountTable() {
    const std::vector<TRemovableVolume> volumes =
        RemovableVolumesFromMounts(ParseMountInfo(MachineMounts()), MachineDisks());
    // The stick's partition (once, at its first mount), the card read whole and the USB disk;
    // not the internal disk, the memory file system or the loop device.
    QCOMPARE(MountPointsOf(volumes),
             QStringList({QStringLiteral("/media/u/MY STICK"), QStringLiteral("/media/u/CARD"),
                          QStringLiteral("/media/u/Backup")}));
    QCOMPARE(volumes[0].Device, QStringLiteral("/dev/sdb1"));
    QCOMPARE(volumes[0].FileSystem, QStringLiteral("vfat"));
    // The mount table holds neither label nor UUID. The label is the last part of the unescaped
    // mount point, and the UUID stays empty.
    QCOMPARE(volumes[0].Label, QStringLiteral("MY STICK"));
    QVERIFY(volumes[0].Uuid.isEmpty());
    QCOMPARE(volumes[1].Device, QStringLiteral("/dev/mmcblk0"));
}

void TestDevices::blockDisksOfASysFolder() {
    QTemporaryDir sys;
    // sdb is written before loop0 but expected after it, so the result has to be sorted by name
    // and not follow the order in which the folders were made.
    QVERIFY(WriteAll(sys.filePath(QStringLiteral("sdb/removable")), "1\n"));
    QVERIFY(WriteAll(sys.filePath(QStringLiteral("sdb/sdb1/partition")), "1\n"));
    QVERIFY(WriteAll(sys.filePath(QStringLiteral("sdb/sdb2/partition")), "2\n"));
    // A folder of the disk that is no partition.
    QVERIFY(MakeDir(sys.filePath(QStringLiteral("sdb/queue"))));
    QVERIFY(WriteAll(sys.filePath(QStringLiteral("loop0/removable")), "0\n"));
    const std::vector<TBlockDisk> disks = ReadBlockDisks(sys.path());
    QCOMPARE(disks.size(), 2u);
    QCOMPARE(disks[0].Name, QStringLiteral("loop0"));
    // The text is kept as read, with its line feed, which is why MachineDisks writes it that way
    // as well.
    QCOMPARE(disks[0].Removable, QByteArray("0\n"));
    QVERIFY(disks[0].Partitions.isEmpty());
    QCOMPARE(disks[1].Name, QStringLiteral("sdb"));
    QCOMPARE(disks[1].Removable, QByteArray("1\n"));
    // sdb1 and sdb2 count because each holds a file named partition; queue holds none and is left
    // out.
    QCOMPARE(disks[1].Partitions, QStringList({QStringLiteral("sdb1"), QStringLiteral("sdb2")}));
    QVERIFY(!disks[1].Usb);
}

void TestDevices::udisksVolumes_data() {
    QTest::addColumn<TUdisksObjects>("objects");
    QTest::addColumn<QStringList>("mountPoints");

    const QString stick = DrivePath + QStringLiteral("Stick");
    const QString card = DrivePath + QStringLiteral("Card");
    const QString usbDisk = DrivePath + QStringLiteral("UsbDisk");
    const QString internal = DrivePath + QStringLiteral("Internal");
    TUdisksObjects machine;
    // Each outer drive qualifies in its own way: the card by its second flag alone, the USB disk
    // by its connection alone. The internal disk has neither flag and hangs on ata.
    machine.Drives = {{stick, true, false, QStringLiteral("usb")},
                      {card, false, true, QStringLiteral("sdio")},
                      {usbDisk, false, false, QStringLiteral("usb")},
                      {internal, false, false, QStringLiteral("ata")}};
    // The card is mounted at /m/c and /m/c2 but expected once, at the first of them.
    machine.Blocks = {Block(BlockPath + QStringLiteral("sdb1"), stick, {QStringLiteral("/m/s")}),
                      Block(BlockPath + QStringLiteral("mmcblk0p1"), card,
                            {QStringLiteral("/m/c"), QStringLiteral("/m/c2")}),
                      Block(BlockPath + QStringLiteral("sdc1"), usbDisk, {QStringLiteral("/m/u")}),
                      Block(BlockPath + QStringLiteral("sda1"), internal, {QStringLiteral("/")})};
    QTest::newRow("removable, removable media and USB; not the internal disk")
        << machine
        << QStringList({QStringLiteral("/m/s"), QStringLiteral("/m/c"), QStringLiteral("/m/u")});

    // Each of the three volumes that passed above now fails for a single reason, and the internal
    // disk stays out as before, so the list must be empty. If one of the checks were lost, its
    // volume would show up here.
    TUdisksObjects unmounted = machine;
    unmounted.Blocks[0].MountPoints.clear();
    unmounted.Blocks[1].HasFileSystem = false;
    unmounted.Blocks[2].HintIgnore = true;
    QTest::newRow("unmounted, no file system, ignored") << unmounted << QStringList();

    // The path "/" is how the disk service says that a block has no drive, so these blocks can be
    // judged only by their own hints. loop1 keeps the default HintSystem and must be left out.
    TUdisksObjects loops;
    loops.Blocks = {
        Block(BlockPath + QStringLiteral("loop0"), QStringLiteral("/"), {QStringLiteral("/m/l0")}),
        Block(BlockPath + QStringLiteral("loop1"), QStringLiteral("/"), {QStringLiteral("/m/l1")})};
    loops.Blocks[0].HintSystem = false;
    QTest::newRow("a loop device a user set up, not one of the system")
        << loops << QStringList({QStringLiteral("/m/l0")});
}

void TestDevices::udisksVolumes() {
    QFETCH(TUdisksObjects, objects);
    QFETCH(QStringList, mountPoints);
    const std::vector<TRemovableVolume> volumes = RemovableVolumesFromUdisks(objects);
    QCOMPARE(MountPointsOf(volumes), mountPoints);
    for (const TRemovableVolume &volume : volumes) {
        QVERIFY(volume.Uuid.startsWith(QStringLiteral("UUID-")));
        QVERIFY(volume.Device.startsWith(QStringLiteral("/dev/")));
        QVERIFY(volume.UdisksBlock.startsWith(BlockPath));
        QCOMPARE(volume.FileSystem, QStringLiteral("exfat"));
        // No label: the mount point's name stands for it.
        QCOMPARE(volume.Label, volume.MountPoint.mid(3));
    }
}

void TestDevices::findVolumeByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found"); // the mount point; empty: none

    QTest::newRow("UUID") << QStringLiteral("1234-ABCD") << QStringLiteral("/m/a");
    QTest::newRow("mount point") << QStringLiteral("/m/b") << QStringLiteral("/m/b");
    QTest::newRow("mount point with a trailing slash")
        << QStringLiteral("/m/b/") << QStringLiteral("/m/b");
    QTest::newRow("label in another letter case")
        << QStringLiteral("music") << QStringLiteral("/m/a");
    // "car" and "Car" are the same label when letter case is ignored. With two matches no volume
    // is chosen, rather than the first one.
    QTest::newRow("a label of two volumes") << QStringLiteral("CAR") << QString();
    QTest::newRow("nothing of that name") << QStringLiteral("Other") << QString();
    // Three of the four volumes have no UUID, so an empty name compared with the UUIDs without a
    // check would find one of them.
    QTest::newRow("empty") << QString() << QString();
}

void TestDevices::findVolumeByName() {
    QFETCH(QString, name);
    QFETCH(QString, found);
    std::vector<TRemovableVolume> volumes(4);
    volumes[0].Label = QStringLiteral("MUSIC");
    volumes[0].Uuid = QStringLiteral("1234-ABCD");
    volumes[0].MountPoint = QStringLiteral("/m/a");
    volumes[1].Label = QStringLiteral("Spare");
    volumes[1].MountPoint = QStringLiteral("/m/b");
    volumes[2].Label = QStringLiteral("car");
    volumes[2].MountPoint = QStringLiteral("/m/c");
    volumes[3].Label = QStringLiteral("Car");
    volumes[3].MountPoint = QStringLiteral("/m/d");
    const std::optional<TRemovableVolume> volume = FindVolume(volumes, name);
    // No volume in the fixture has an empty mount point, so the empty string can only mean that
    // nothing was found.
    QCOMPARE(volume ? volume->MountPoint : QString(), found);
}

void TestDevices::identityOfAnExfatImage() {
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("stick.img"));
    const QString why = MakeExfatImage(image, QStringLiteral("ПЛЕЕР"));
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    // The image is an ordinary file, so reading its identity needs neither root nor a mount.
    const std::optional<TFileSystemIdentity> identity = ProbeFileSystem(image);
    QVERIFY(identity);
    QCOMPARE(identity->Type, QStringLiteral("exfat"));
    QCOMPARE(identity->Label, QStringLiteral("ПЛЕЕР"));
    // mkfs.exfat picks the serial number itself, so only its form can be checked: two groups of
    // four hexadecimal digits in capitals.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}$"))
                .match(identity->Uuid)
                .hasMatch());
    // A file that holds no file system has no identity.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QVERIFY(WriteAll(plain, QByteArray(64 * 1024, 'x')));
    QVERIFY(!ProbeFileSystem(plain));
    QVERIFY(!ProbeFileSystem(dir.filePath(QStringLiteral("missing"))));
}

void TestDevices::uuidFromTheDiskLinks() {
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("sdb1"));
    const QString other = dir.filePath(QStringLiteral("sdc1"));
    // The targets have to exist, as a link is matched by where it leads.
    QVERIFY(WriteAll(device, "x") && WriteAll(other, "y"));
    const QString links = dir.filePath(QStringLiteral("by-uuid"));
    QVERIFY(MakeDir(links));
    // The links are relative, as in /dev/disk/by-uuid: from there ../sdc1 leads to sdc1 in the
    // folder above. Two valid links make sure that the target decides and not the first entry.
    QVERIFY(QFile::link(QStringLiteral("../sdc1"), links + QStringLiteral("/AAAA-0001")));
    QVERIFY(QFile::link(QStringLiteral("../sdb1"), links + QStringLiteral("/1234-ABCD")));
    // A link that leads nowhere is passed over.
    QVERIFY(QFile::link(QStringLiteral("../gone"), links + QStringLiteral("/DEAD-0000")));
    QCOMPARE(UuidFromDiskLinks(device, links), QStringLiteral("1234-ABCD"));
    QCOMPARE(UuidFromDiskLinks(other, links), QStringLiteral("AAAA-0001"));
    // DEAD-0000 does point at this path, but the file does not exist, so the answer is still
    // empty.
    QCOMPARE(UuidFromDiskLinks(dir.filePath(QStringLiteral("gone")), links), QString());
    QCOMPARE(UuidFromDiskLinks(device, dir.filePath(QStringLiteral("missing"))), QString());
}

void TestDevices::watcherFollowsTheMountTable() {
    if (::geteuid() != 0)
        QSKIP("mounting a file system needs root");
    // The volumes here: the memory file systems that this test mounts, by their source's name.
    const QString source =
        QStringLiteral("vedalir-watch-%1").arg(QCoreApplication::applicationPid());
    // The name is captured by value, so the lister handed to the watcher does not depend on this
    // function's local variable. When the table cannot be opened, the list is empty.
    const auto lister = [source] {
        std::vector<TRemovableVolume> volumes;
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        if (!table.open(QIODevice::ReadOnly))
            return volumes;
        for (const TMountEntry &mount : ParseMountInfo(table.readAll())) {
            if (mount.Source == source) {
                TRemovableVolume volume;
                volume.MountPoint = mount.MountPoint;
                volumes.push_back(volume);
            }
        }
        return volumes;
    };
    QTemporaryDir dir;
    TVolumeWatcher watcher(lister);
    QSignalSpy changed(&watcher, &TVolumeWatcher::VolumesChanged);
    // The first listing is announced even though it is empty. wait() runs the event loop and sees
    // only signals sent after it was called, so the watcher has to list from the loop and not in
    // its constructor.
    QVERIFY(changed.wait());
    QVERIFY(watcher.HasListed());
    QVERIFY(watcher.Volumes().empty());

    QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                               {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                QStringLiteral("size=1M"), source, dir.path()}),
             0);
    const bool seen = changed.wait();
    // Unmounts before anything is checked: a failed QVERIFY returns at once and would leave the
    // file system mounted on a folder that QTemporaryDir then cannot remove.
    const bool unmounted = QProcess::execute(QStringLiteral("umount"), {dir.path()}) == 0;
    QVERIFY(seen);
    QVERIFY(unmounted);
    // The file system is already unmounted here, but the watcher still shows the volume, as it has
    // not yet handled the change. Running the event loop before these two checks would break them;
    // the wait below is what lets the list become empty.
    QCOMPARE(watcher.Volumes().size(), 1u);
    QCOMPARE(watcher.Volumes()[0].MountPoint, dir.path());
    QVERIFY(changed.wait());
    QVERIFY(watcher.Volumes().empty());
    // Listing again with nothing changed tells nothing.
    const qsizetype before = changed.size();
    watcher.Refresh();
    // Here the wait is meant to run out: a signal within the second would mean that an unchanged
    // list was announced.
    QVERIFY(!changed.wait(1000));
    QCOMPARE(changed.size(), before);
}

void TestDevices::diskServiceOnAPrivateBus() {
    // Lives to the end of the slot, and since QSKIP and a failed check simply return, both
    // processes are stopped on those ways out too.
    const TPrivateDiskService service;
    if (!service.Running())
        QSKIP(qPrintable(QStringLiteral("needs the disk service: ") + service.Why()));
    const std::optional<TUdisksObjects> objects = ReadUdisksObjects(service.Connection());
    QVERIFY(objects);
    if (objects->Blocks.empty())
        QSKIP("the disk service knows no block device here (no device manager runs)");
    // Every block device it knows has a device node, and what it says of a mounted
    // file system's identity agrees with libblkid.
    for (const TUdisksBlock &block : objects->Blocks) {
        QVERIFY2(block.Device.startsWith(QStringLiteral("/dev/")), qPrintable(block.Object));
        if (block.Uuid.isEmpty())
            continue;
        // A device that cannot be probed gives no identity and is passed over; only a UUID known
        // to both sides is compared.
        const std::optional<TFileSystemIdentity> identity = ProbeFileSystem(block.Device);
        if (identity)
            QCOMPARE(block.Uuid, identity->Uuid);
    }
}

// Runs the slots under a QCoreApplication, which gives the event loop that the waits and D-Bus
// need without a display. The moc file is included below because the Q_OBJECT class is declared in
// this source and not in a header.
QTEST_GUILESS_MAIN(TestDevices)
#include "tst_devices.moc"
