// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/devices/volumes.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QDBusConnection;

// What the disk service (UDisks2) tells of a block device that matters here.
struct TUdisksBlock {
    QString Object; // its object path
    QString Device; // "/dev/sdb1"
    QString Label;
    QString Uuid;
    QString Type; // the file system's type ("exfat")
    qint64 Size = 0;
    bool HintIgnore = false;
    bool HintSystem = true;
    QString Drive; // the object path of its drive; "/" when it has none (a loop device)
    bool HasFileSystem = false;
    QStringList MountPoints;
};

// ... and of a drive.
struct TUdisksDrive {
    QString Object;
    bool Removable = false;
    bool MediaRemovable = false;
    QString ConnectionBus; // "usb", "sdio", "ata", ...
};

struct TUdisksObjects {
    std::vector<TUdisksBlock> Blocks;
    std::vector<TUdisksDrive> Drives;
};

// The service's name on the system bus.
inline QString UdisksService() {
    return QStringLiteral("org.freedesktop.UDisks2");
}

// The block devices and drives that the service knows, from its object manager on the bus;
// nothing when the service does not answer within a few seconds.
std::optional<TUdisksObjects> ReadUdisksObjects(const QDBusConnection &bus);

// The mounted file systems that the desktop offers as removable: on a removable drive, a drive
// with removable media or one attached through USB or a card reader, or a device of no drive
// that the service does not count as the system's (a loop device a user set up); never one the
// service says to ignore. Free space is not filled in.
std::vector<TRemovableVolume> RemovableVolumesFromUdisks(const TUdisksObjects &objects);
