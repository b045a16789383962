// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/devices/volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The kernel writes a blank, a tab, a line feed and a backslash in a mount point as "\" and
// three octal digits.
QString UnescapedMountField(const QByteArray &field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (const char digit : digits)
                ok = ok && digit >= '0' && digit <= '7';
            if (ok) {
                bytes += static_cast<char>(digits.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        bytes += field[i];
    }
    return QFile::decodeName(bytes);
}

QByteArray ReadSmallFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
}

} // namespace

std::vector<TMountEntry> ParseMountInfo(const QByteArray &text) {
    std::vector<TMountEntry> entries;
    // "36 35 8:17 / /media/u/STICK rw,nosuid shared:1 - vfat /dev/sdb1 rw,...": the device's
    // number third, the mount point fifth, and after the lone "-" the type and the source.
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        TMountEntry entry;
        entry.DeviceNumber = QString::fromLatin1(fields[2]);
        entry.MountPoint = UnescapedMountField(fields[4]);
        entry.FileSystem = QString::fromUtf8(fields[dash + 1]);
        entry.Source = UnescapedMountField(fields[dash + 2]);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<TBlockDisk> ReadBlockDisks(const QString &sysBlock) {
    std::vector<TBlockDisk> disks;
    const QDir folder(sysBlock);
    for (const QString &name :
         folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        TBlockDisk disk;
        disk.Name = name;
        disk.Removable = ReadSmallFile(folder.filePath(name + QStringLiteral("/removable")));
        // /sys/block/sdb links to the device's place in the system: a USB disk's lies below
        // a USB port ("/usb1/1-2/...").
        disk.Usb =
            QFileInfo(folder.filePath(name)).canonicalFilePath().contains(QStringLiteral("/usb"));
        const QDir own(folder.filePath(name));
        for (const QString &part :
             own.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
            if (QFileInfo::exists(own.filePath(part + QStringLiteral("/partition"))))
                disk.Partitions << part;
        }
        disks.push_back(disk);
    }
    return disks;
}

std::vector<TRemovableVolume> RemovableVolumesFromMounts(const std::vector<TMountEntry> &mounts,
                                                         const std::vector<TBlockDisk> &disks) {
    QSet<QString> removable; // kernel names of the removable disks and their partitions
    for (const TBlockDisk &disk : disks) {
        if (disk.Removable.trimmed() != "1" && !disk.Usb)
            continue;
        removable.insert(disk.Name);
        for (const QString &part : disk.Partitions)
            removable.insert(part);
    }
    std::vector<TRemovableVolume> volumes;
    QSet<QString> seen;
    const QString dev = QStringLiteral("/dev/");
    for (const TMountEntry &mount : mounts) {
        if (!mount.Source.startsWith(dev))
            continue;
        const QString name = mount.Source.mid(dev.size());
        if (!removable.contains(name) || seen.contains(name))
            continue;
        seen.insert(name);
        TRemovableVolume volume;
        volume.Device = mount.Source;
        volume.MountPoint = mount.MountPoint;
        volume.FileSystem = mount.FileSystem;
        volume.Label = mount.MountPoint.mid(mount.MountPoint.lastIndexOf(u'/') + 1);
        volumes.push_back(volume);
    }
    return volumes;
}
