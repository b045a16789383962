// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What the file system that holds a folder has free, as a program without special rights can
// use it.
struct TFreeSpace {
    qint64 FreeBytes = 0;      // blocks free for unprivileged users × the fragment size
    qint64 AllocationUnit = 1; // the fragment size: the unit in which files take room
};

// The free space of the file system that holds folder; nothing when folder names no folder
// or the system does not tell.
std::optional<TFreeSpace> FreeSpaceOf(const QString &folder);

// True when folder lies on a file system of DOS-style names (FAT, exFAT or NTFS, by the
// kernel's own drivers or through FUSE): such names may not hold < > : " \ | ? * or control
// characters, end in a dot or a blank, or be a device name, and letter case does not tell
// names apart.
bool HasDosNames(const QString &folder);

// The same judgement from a file system type as /proc/self/mountinfo names it ("vfat",
// "fuseblk", "fuse.exfat", ...).
bool IsDosNamedType(const QString &type);

// True when folder lies on FAT (FAT12, FAT16 or FAT32, by the kernel's driver or through FUSE),
// where no file may be 4 GiB or larger.
bool HasFatFileSizeLimit(const QString &folder);

// The same judgement from a file system type as /proc/self/mountinfo names it.
bool IsFatType(const QString &type);

// True when target looks like a copy of source: both regular files of the same size, with
// modification times no further apart than the coarsest file system keeps them (2 seconds).
bool LooksLikeCopyOf(const QString &target, const QString &source);
