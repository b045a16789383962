// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

// The removable volumes mounted now: sticks, cards and players that a run fills. The desktop's
// disk service (UDisks2) tells them when it runs and knows the disks; otherwise the kernel's
// mount table and its list of block devices do, with the file systems' identities read by
// libblkid.

// A removable volume that is mounted.
struct TRemovableVolume {
    QString Label; // the file system's label, else the mount point's last name
    qint64 SizeBytes = 0;
    qint64 FreeBytes = 0;
    QString FileSystem; // "exfat", "vfat", "ntfs", ...
    QString MountPoint;
    QString Uuid;   // the file system's UUID; empty when it cannot be read
    QString Device; // "/dev/sdb1"
    // The disk service's object of the block device; empty when the mount table told.
    QString UdisksBlock;
    friend bool operator==(const TRemovableVolume &, const TRemovableVolume &) = default;
};

// One line of /proc/self/mountinfo: the device's number, where it is mounted, the file
// system's type and the mount's source.
struct TMountEntry {
    QString DeviceNumber; // "8:17"
    QString MountPoint;
    QString FileSystem;
    QString Source; // "/dev/sdb1"
};

// The lines of a mountinfo text; a line that is not one is passed over. Mount points come back
// with the kernel's escapes undone ("\040" a blank, "\011" a tab, "\012" a line feed, "\134" a
// backslash), decoded as the system's file names are.
std::vector<TMountEntry> ParseMountInfo(const QByteArray &text);

// A disk of /sys/block, as much of it as tells whether its volumes are removable.
struct TBlockDisk {
    QString Name;           // "sdb", "mmcblk0", "loop0"
    QByteArray Removable;   // the text of its "removable" file ("1\n")
    bool Usb = false;       // attached through USB (its device path goes through a USB port)
    QStringList Partitions; // "sdb1", "mmcblk0p1"
};

// The disks of a /sys/block folder (the system's own by default).
std::vector<TBlockDisk> ReadBlockDisks(const QString &sysBlock = QStringLiteral("/sys/block"));

// The volumes of a mount table that lie on removable disks or disks attached through USB, whole
// disks and their partitions alike, each once (its first mount), in the table's order; with no
// label, size, free space or UUID yet (the mount point's last name stands for the label). Loop
// devices, memory and network file systems are no removable disks.
std::vector<TRemovableVolume> RemovableVolumesFromMounts(const std::vector<TMountEntry> &mounts,
                                                         const std::vector<TBlockDisk> &disks);

// What libblkid reads of the file system on a device: nothing when it cannot be read (no right
// to read the device, no file system it knows).
struct TFileSystemIdentity {
    QString Uuid;
    QString Label;
    QString Type;
};
std::optional<TFileSystemIdentity> ProbeFileSystem(const QString &device);

// The UUID of a device's file system as the system's device manager links it, for a user who
// may not read the device itself: the name of the link in folder (/dev/disk/by-uuid) that leads
// to the device. Empty when none does.
QString UuidFromDiskLinks(const QString &device,
                          const QString &folder = QStringLiteral("/dev/disk/by-uuid"));

// Fills in the size and the free space of each volume from its mounted file system.
void FillVolumeSpace(std::vector<TRemovableVolume> &volumes);

// The removable volumes from the mount table and /sys/block, with their identities from
// libblkid, their size and free space.
std::vector<TRemovableVolume> RemovableVolumesFromSystemTables();

// The system's tables may be read from other files: VEDALIR_MOUNTINFO names a mount table in
// place of /proc/self/mountinfo, VEDALIR_SYS_BLOCK a folder in place of /sys/block (for the
// tests of the command line, and to look at another system's tables); unset, the system's own.
QString MountInfoPath();
QString SysBlockPath();

// The removable volumes mounted now: from the disk service when it answers and knows the
// system's disks (unless the system's tables are read from other files), otherwise from the
// system's tables.
std::vector<TRemovableVolume> ListRemovableVolumes();

// The volume that a text names: its UUID or its mount point exactly, else its label ignoring
// letter case. Nothing when none does, or when the label is that of more than one.
std::optional<TRemovableVolume> FindVolume(const std::vector<TRemovableVolume> &volumes,
                                           const QString &name);
