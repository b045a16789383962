// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/devices/volumes.h"

#include "core/devices/udisks.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <blkid/blkid.h>

#include <memory>

// Builds the list of mounted removable volumes and finds one of them by a text.
// ListRemovableVolumes takes the volumes either from the disk service or from the mount table
// joined with the block devices. On the second path libblkid gives the identities, with the UUID
// links as the fallback. Both paths end in FillVolumeSpace, which needs the mount points already
// set.
std::optional<TFileSystemIdentity> ProbeFileSystem(const QString &device) {
    const QByteArray path = QFile::encodeName(device);
    const std::unique_ptr<blkid_struct_probe, decltype(&blkid_free_probe)> probe(
        blkid_new_probe_from_filename(path.constData()), &blkid_free_probe);
    if (!probe)
        return std::nullopt;
    blkid_probe_enable_superblocks(probe.get(), 1);
    // Set before the probe runs: the lookups below find only the values asked for here.
    blkid_probe_set_superblocks_flags(probe.get(),
                                      BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    // Zero means one clear result; nothing found, an error or conflicting signatures all give no
    // identity.
    if (blkid_do_safeprobe(probe.get()) != 0)
        return std::nullopt;
    // The text belongs to the probe, so it is copied out before the probe is freed. A missing
    // value becomes an empty string and does not fail the whole identity.
    const auto value = [&](const char *name) {
        const char *data = nullptr;
        if (blkid_probe_lookup_value(probe.get(), name, &data, nullptr) != 0 || !data)
            return QString();
        return QString::fromUtf8(data);
    };
    return TFileSystemIdentity{value("UUID"), value("LABEL"), value("TYPE")};
}

QString UuidFromDiskLinks(const QString &device, const QString &folder) {
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return QString();
    const QDir links(folder);
    // QDir::System is needed because the links lead to device nodes, not regular files.
    for (const QFileInfo &link :
         links.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return link.fileName();
    }
    return QString();
}

void FillVolumeSpace(std::vector<TRemovableVolume> &volumes) {
    for (TRemovableVolume &volume : volumes) {
        const QStorageInfo storage(volume.MountPoint);
        // The sizes stay as they were, 0 for a newly built volume.
        if (!storage.isValid())
            continue;
        volume.SizeBytes = storage.bytesTotal();
        volume.FreeBytes = storage.bytesAvailable();
    }
}

QString MountInfoPath() {
    const QString given = qEnvironmentVariable("VEDALIR_MOUNTINFO");
    return given.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : given;
}

QString SysBlockPath() {
    const QString given = qEnvironmentVariable("VEDALIR_SYS_BLOCK");
    return given.isEmpty() ? QStringLiteral("/sys/block") : given;
}

std::vector<TRemovableVolume> RemovableVolumesFromSystemTables() {
    QFile mountInfo(MountInfoPath());
    if (!mountInfo.open(QIODevice::ReadOnly))
        return {};
    std::vector<TRemovableVolume> volumes = RemovableVolumesFromMounts(
        ParseMountInfo(mountInfo.readAll()), ReadBlockDisks(SysBlockPath()));
    for (TRemovableVolume &volume : volumes) {
        const std::optional<TFileSystemIdentity> identity = ProbeFileSystem(volume.Device);
        if (!identity) {
            // A device the user may not read: its UUID as the device manager links it.
            volume.Uuid = UuidFromDiskLinks(volume.Device);
            continue;
        }
        // The UUID is taken even when empty, but an empty label or type leaves what the mount
        // table gave.
        volume.Uuid = identity->Uuid;
        if (!identity->Label.isEmpty())
            volume.Label = identity->Label;
        // A FUSE mount names its driver, not the file system ("fuseblk").
        if (!identity->Type.isEmpty())
            volume.FileSystem = identity->Type;
    }
    FillVolumeSpace(volumes);
    return volumes;
}

std::vector<TRemovableVolume> ListRemovableVolumes() {
    // Being set is enough, even to an empty text, though the path functions then return the
    // system's own paths.
    if (qEnvironmentVariableIsSet("VEDALIR_MOUNTINFO") ||
        qEnvironmentVariableIsSet("VEDALIR_SYS_BLOCK"))
        return RemovableVolumesFromSystemTables();
    // A service that knows no block device at all runs without the system's device manager
    // (in a container): the system's tables know better then.
    const std::optional<TUdisksObjects> objects = ReadUdisksObjects(QDBusConnection::systemBus());
    // Blocks without a removable one among them do not lead here: the result is then an empty
    // list.
    if (!objects || objects->Blocks.empty())
        return RemovableVolumesFromSystemTables();
    std::vector<TRemovableVolume> volumes = RemovableVolumesFromUdisks(*objects);
    FillVolumeSpace(volumes);
    return volumes;
}

std::optional<TRemovableVolume> FindVolume(const std::vector<TRemovableVolume> &volumes,
                                           const QString &name) {
    if (name.isEmpty())
        return std::nullopt;
    // "/media/stick/" thus matches the mount point "/media/stick"; the UUID is compared with the
    // text as given.
    const QString path = QDir::cleanPath(name);
    // A full pass of its own, so an exact match wins over an earlier volume's label.
    for (const TRemovableVolume &volume : volumes) {
        if (volume.Uuid == name || volume.MountPoint == path)
            return volume;
    }
    std::optional<TRemovableVolume> found;
    for (const TRemovableVolume &volume : volumes) {
        if (volume.Label.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // With labels "MUSIC" and "Music", the text "music" matches both and gives nothing.
        if (found)
            return std::nullopt;
        found = volume;
    }
    return found;
}
