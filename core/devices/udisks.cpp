// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/devices/udisks.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QVariantMap>

namespace {

// Asks UDisks2 over D-Bus for its objects, copies the block devices and drives into plain structs
// and picks from those the mounted volumes that count as removable. ReadUdisksObjects does the bus
// call; RemovableVolumesFromUdisks needs no bus and joins each block to its drive by object path.
// A failed call gives nullopt, which a caller can tell from a reply that lists no devices.
const QString BlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString FileSystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

// The service may be started on demand, or hang: it is never waited for long.
constexpr int CallTimeoutMs = 5000;

// The service gives paths as byte arrays ended by a zero.
QString PathBytes(QByteArray bytes) {
    // A value with no zero at its end passes unchanged; "/dev/sdb1\0" loses one byte.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLocal8Bit(bytes);
}

QStringList MountPointsOf(const QVariant &value) {
    QList<QByteArray> points;
    // Qt leaves an array of byte arrays undecoded as a QDBusArgument. A missing property is an
    // invalid QVariant, which does not convert, so the result is then an empty list.
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> points;
    QStringList paths;
    for (const QByteArray &point : points)
        paths << PathBytes(point);
    return paths;
}

QString ObjectPathOf(const QVariant &value) {
    // A missing property gives an empty path.
    return value.value<QDBusObjectPath>().path();
}

} // namespace

std::optional<TUdisksObjects> ReadUdisksObjects(const QDBusConnection &bus) {
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        UdisksService(), QStringLiteral("/org/freedesktop/UDisks2"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    // Blocks the calling thread until the reply or the timeout. A timeout comes back as an error
    // message, so the type check below covers it too.
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().constFirst().canConvert<QDBusArgument>())
        return std::nullopt;
    TUdisksObjects objects;
    // Const on purpose: the const overloads of beginMap and beginMapEntry read a message, the
    // others build one.
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        argument.beginMapEntry();
        // The order follows the wire: each entry's key is the object path, its value a map from
        // interface name to that interface's properties.
        argument >> path >> interfaces;
        argument.endMapEntry();
        if (interfaces.contains(BlockInterface)) {
            const QVariantMap &block = interfaces[BlockInterface];
            TUdisksBlock entry;
            entry.Object = path.path();
            entry.Device = PathBytes(block.value(QStringLiteral("Device")).toByteArray());
            entry.Label = block.value(QStringLiteral("IdLabel")).toString();
            entry.Uuid = block.value(QStringLiteral("IdUUID")).toString();
            entry.Type = block.value(QStringLiteral("IdType")).toString();
            entry.Size = block.value(QStringLiteral("Size")).toLongLong();
            entry.HintIgnore = block.value(QStringLiteral("HintIgnore")).toBool();
            // Unlike the other hints, a missing HintSystem counts as true, so a block without a
            // drive is not offered unless the service clearly says it is no system device.
            entry.HintSystem = block.value(QStringLiteral("HintSystem"), true).toBool();
            entry.Drive = ObjectPathOf(block.value(QStringLiteral("Drive")));
            if (interfaces.contains(FileSystemInterface)) {
                entry.HasFileSystem = true;
                entry.MountPoints = MountPointsOf(
                    interfaces[FileSystemInterface].value(QStringLiteral("MountPoints")));
            }
            objects.Blocks.push_back(entry);
        }
        // Tested on its own, not as an else: which interfaces an object has is decided for each
        // separately.
        if (interfaces.contains(DriveInterface)) {
            const QVariantMap &drive = interfaces[DriveInterface];
            TUdisksDrive entry;
            entry.Object = path.path();
            entry.Removable = drive.value(QStringLiteral("Removable")).toBool();
            entry.MediaRemovable = drive.value(QStringLiteral("MediaRemovable")).toBool();
            entry.ConnectionBus = drive.value(QStringLiteral("ConnectionBus")).toString();
            objects.Drives.push_back(entry);
        }
    }
    argument.endMap();
    return objects;
}

std::vector<TRemovableVolume> RemovableVolumesFromUdisks(const TUdisksObjects &objects) {
    // Points into objects.Drives, which must not change while the map is in use.
    QHash<QString, const TUdisksDrive *> drives;
    for (const TUdisksDrive &drive : objects.Drives)
        drives.insert(drive.Object, &drive);
    std::vector<TRemovableVolume> volumes;
    for (const TUdisksBlock &block : objects.Blocks) {
        if (!block.HasFileSystem || block.MountPoints.isEmpty() || block.HintIgnore)
            continue;
        // Null when the path names no drive in the list, as with "/"; the block's own hint decides
        // then.
        const TUdisksDrive *drive = drives.value(block.Drive);
        // A drive with neither flag set passes on bus "usb" but not on "ata"; HintSystem is not
        // asked once a drive is known.
        const bool removable = drive ? drive->Removable || drive->MediaRemovable ||
                                           drive->ConnectionBus == QStringLiteral("usb") ||
                                           drive->ConnectionBus == QStringLiteral("sdio")
                                     : !block.HintSystem;
        if (!removable)
            continue;
        TRemovableVolume volume;
        // A volume mounted in several places is listed once, under its first mount point.
        volume.MountPoint = block.MountPoints.constFirst();
        // For "/media/STICK" the last slash is at 6, so mid(7) gives "STICK".
        volume.Label = !block.Label.isEmpty()
                           ? block.Label
                           : volume.MountPoint.mid(volume.MountPoint.lastIndexOf(u'/') + 1);
        volume.SizeBytes = block.Size;
        volume.FileSystem = block.Type;
        volume.Uuid = block.Uuid;
        volume.Device = block.Device;
        volume.UdisksBlock = block.Object;
        volumes.push_back(volume);
    }
    return volumes;
}
