// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/filesystem.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace {

// Magic numbers of statfs's f_type for the kernel's own drivers.
constexpr unsigned long MsdosMagic = 0x4d44;     // vfat and msdos
constexpr unsigned long ExfatMagic = 0x2011bab0; // exfat
constexpr unsigned long NtfsMagic = 0x5346544e;  // the old read-only ntfs driver
constexpr unsigned long Ntfs3Magic = 0x7366746e; // ntfs3
constexpr unsigned long FuseMagic = 0x65735546;

// The file system type that /proc/self/mountinfo gives the mount of the device dev: the last
// mount of it counts, as it hides those before. Empty when there is none.
QString MountedType(dev_t dev) {
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray device = QByteArray::number(major(dev)) + ':' + QByteArray::number(minor(dev));
    QString type;
    // "36 35 98:0 /root /mnt opts shared:1 - ext3 /dev/root rw": field 3 is the device, and
    // the type is the first field after the lone "-".
    for (const QByteArray &line : mountInfo.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] != device)
            continue;
        const qsizetype dash = fields.indexOf("-");
        if (dash >= 0 && dash + 1 < fields.size())
            type = QString::fromUtf8(fields[dash + 1]);
    }
    return type;
}

} // namespace

std::optional<TFreeSpace> FreeSpaceOf(const QString &folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    struct statvfs vfs {};
    if (::statvfs(path.constData(), &vfs) != 0)
        return std::nullopt;
    // f_bavail is counted in units of f_frsize (f_bsize where a system leaves f_frsize 0).
    const qint64 unit = static_cast<qint64>(vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
    TFreeSpace space;
    space.AllocationUnit = unit > 0 ? unit : 1;
    const auto blocks = static_cast<quint64>(vfs.f_bavail);
    const auto highest = static_cast<quint64>(std::numeric_limits<qint64>::max());
    space.FreeBytes =
        blocks > highest / static_cast<quint64>(space.AllocationUnit)
            ? std::numeric_limits<qint64>::max()
            : static_cast<qint64>(blocks * static_cast<quint64>(space.AllocationUnit));
    return space;
}

bool IsDosNamedType(const QString &type) {
    static const QStringList Kernel = {QStringLiteral("vfat"), QStringLiteral("msdos"),
                                       QStringLiteral("exfat"), QStringLiteral("ntfs"),
                                       QStringLiteral("ntfs3")};
    static const QStringList Fuse = {
        QStringLiteral("exfat"),   QStringLiteral("exfat-fuse"), QStringLiteral("ntfs"),
        QStringLiteral("ntfs-3g"), QStringLiteral("lowntfs-3g"), QStringLiteral("fat"),
        QStringLiteral("vfat"),    QStringLiteral("msdos"),      QStringLiteral("fusefat")};
    if (Kernel.contains(type))
        return true;
    // Block-device FUSE mounts are the NTFS and exFAT drivers (plain "fuseblk" when they set
    // no subtype); other FUSE mounts tell their driver after a dot.
    if (type == QStringLiteral("fuseblk"))
        return true;
    for (const QString &prefix : {QStringLiteral("fuseblk."), QStringLiteral("fuse.")}) {
        if (type.startsWith(prefix))
            return Fuse.contains(type.mid(prefix.size()));
    }
    return false;
}

bool HasDosNames(const QString &folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct statfs fs {};
    struct stat st {};
    if (::statfs(path.constData(), &fs) != 0 || ::stat(path.constData(), &st) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case MsdosMagic:
    case ExfatMagic:
    case NtfsMagic:
    case Ntfs3Magic:
        return true;
    case FuseMagic:
        return IsDosNamedType(MountedType(st.st_dev));
    default:
        return false;
    }
}

bool IsFatType(const QString &type) {
    static const QStringList Kernel = {QStringLiteral("vfat"), QStringLiteral("msdos")};
    static const QStringList Fuse = {QStringLiteral("fat"), QStringLiteral("vfat"),
                                     QStringLiteral("msdos"), QStringLiteral("fusefat")};
    if (Kernel.contains(type))
        return true;
    for (const QString &prefix : {QStringLiteral("fuseblk."), QStringLiteral("fuse.")}) {
        if (type.startsWith(prefix))
            return Fuse.contains(type.mid(prefix.size()));
    }
    return false;
}

bool HasFatFileSizeLimit(const QString &folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct statfs fs {};
    struct stat st {};
    if (::statfs(path.constData(), &fs) != 0 || ::stat(path.constData(), &st) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case MsdosMagic:
        return true;
    case FuseMagic:
        return IsFatType(MountedType(st.st_dev));
    default:
        return false;
    }
}

bool LooksLikeCopyOf(const QString &target, const QString &source) {
    struct stat t {};
    struct stat s {};
    if (::stat(QFile::encodeName(target).constData(), &t) != 0 ||
        ::stat(QFile::encodeName(source).constData(), &s) != 0)
        return false;
    if (!S_ISREG(t.st_mode) || !S_ISREG(s.st_mode) || t.st_size != s.st_size)
        return false;
    return std::llabs(static_cast<long long>(t.st_mtime) - static_cast<long long>(s.st_mtime)) <= 2;
}
