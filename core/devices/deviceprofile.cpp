// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/devices/deviceprofile.h"

#include "core/settings/profile.h"

#include <QDir>

namespace {

// Keeps one profile per device in a section named by its UUID, and translates between a profile's
// sub-folder and a full path on the mounted device. Sub-folders pass through the same cleaning on
// reading, on writing and when a destination is built, so a hand-edited value cannot lead above
// the root. The layout and conversion settings share the device's section through their own read
// and write functions.
const QString SectionPrefix = QStringLiteral("Device ");
const QString SubFolderKey = QStringLiteral("SubFolder");
const QString SizeRuleKey = QStringLiteral("SizeRule");
const QString SizeKey = QStringLiteral("Size");
const QString LeaveFreeKey = QStringLiteral("LeaveFreeMB");
const QString NumberedKey = QStringLiteral("Numbered");
const QString PlaylistKey = QStringLiteral("Playlist");

// A sub-folder as kept: "/" between folders, none at either end, no step that leaves the
// device.
QString CleanSubFolder(const QString &text) {
    // cleanPath folds the inner steps first, so a ".." that climbs too far ends up in front:
    // "Music/../../x" becomes "../x", which is refused below and gives the root.
    QString folder = QDir::cleanPath(QDir::fromNativeSeparators(text.trimmed()));
    while (folder.startsWith(u'/'))
        folder.remove(0, 1);
    if (folder == u'.' || folder == u".." || folder.startsWith(QStringLiteral("../")))
        return QString();
    return folder;
}

} // namespace

QString DeviceProfileSection(const QString &uuid) {
    return SectionPrefix + uuid;
}

QString DeviceSizeRuleText(TDeviceSizeRule rule) {
    switch (rule) {
    case TDeviceSizeRule::Fixed:
        return QStringLiteral("fixed");
    case TDeviceSizeRule::LeaveFree:
        return QStringLiteral("leave-free");
    case TDeviceSizeRule::FreeSpace:
        break;
    }
    // Reached for FreeSpace, and for a value outside the enumeration.
    return QStringLiteral("free");
}

std::optional<TDeviceSizeRule> ParseDeviceSizeRule(const QString &text) {
    // Compares with the texts that DeviceSizeRuleText gives, so the spellings live in one place. A
    // new rule must be added to this list too, or it is written but never read back.
    for (const TDeviceSizeRule rule :
         {TDeviceSizeRule::FreeSpace, TDeviceSizeRule::Fixed, TDeviceSizeRule::LeaveFree})
        if (text.trimmed().compare(DeviceSizeRuleText(rule), Qt::CaseInsensitive) == 0)
            return rule;
    return std::nullopt;
}

std::optional<TDeviceProfile> ReadDeviceProfile(const TProfile &profile, const QString &uuid) {
    const QString section = DeviceProfileSection(uuid);
    // A section without keys counts as a device not seen before, which callers can tell from a
    // profile full of defaults.
    if (uuid.isEmpty() || profile.Keys(section).isEmpty())
        return std::nullopt;
    TDeviceProfile device;
    device.SubFolder = CleanSubFolder(profile.ReadString(section, SubFolderKey, QString()));
    if (const std::optional<TDeviceSizeRule> rule =
            ParseDeviceSizeRule(profile.ReadString(section, SizeRuleKey, QString())))
        device.SizeRule = *rule;
    device.Size = profile.ReadString(section, SizeKey, device.Size);
    // A negative number would raise the limit of a run above the free space, so it is read as 0.
    device.LeaveFreeMB = std::max(0, profile.ReadInteger(section, LeaveFreeKey, 0));
    device.Numbered = profile.ReadBool(section, NumberedKey, device.Numbered);
    device.Playlist = profile.ReadBool(section, PlaylistKey, device.Playlist);
    device.Layout = ReadDeviceLayoutSettings(profile, section);
    device.Convert = ReadConvertSettings(profile, section);
    return device;
}

TDeviceProfiles ReadDeviceProfiles(const TProfile &profile) {
    TDeviceProfiles devices;
    for (const QString &section : profile.Sections()) {
        if (!section.startsWith(SectionPrefix, Qt::CaseInsensitive))
            continue;
        // A section named by the prefix alone gives an empty UUID, which ReadDeviceProfile turns
        // down.
        const QString uuid = section.mid(SectionPrefix.size());
        if (const std::optional<TDeviceProfile> device = ReadDeviceProfile(profile, uuid))
            devices.emplace(uuid, *device);
    }
    return devices;
}

void WriteDeviceProfile(TProfile &profile, const QString &uuid, const TDeviceProfile &device) {
    if (uuid.isEmpty())
        return;
    const QString section = DeviceProfileSection(uuid);
    profile.WriteString(section, SubFolderKey, CleanSubFolder(device.SubFolder));
    profile.WriteString(section, SizeRuleKey, DeviceSizeRuleText(device.SizeRule));
    profile.WriteString(section, SizeKey, device.Size);
    profile.WriteInteger(section, LeaveFreeKey, std::max(0, device.LeaveFreeMB));
    profile.WriteBool(section, NumberedKey, device.Numbered);
    profile.WriteBool(section, PlaylistKey, device.Playlist);
    WriteDeviceLayoutSettings(profile, section, device.Layout);
    // Default conversion settings may write nothing here; reading the section then gives the same
    // defaults back.
    WriteConvertSettings(profile, section, device.Convert);
}

std::optional<QString> SubFolderOnDevice(const QString &root, const QString &destination) {
    if (root.isEmpty() || destination.isEmpty())
        return std::nullopt;
    // Both sides are cleaned so that a trailing or doubled slash makes no difference. The
    // comparison is of text only: symbolic links are not resolved.
    const QString base = QDir::cleanPath(root);
    const QString path = QDir::cleanPath(destination);
    if (path == base)
        return QString();
    // The closing slash keeps "/media/stick2" from passing as a folder of "/media/stick". A root
    // of "/" already ends in one.
    const QString inside = base.endsWith(u'/') ? base : base + u'/';
    if (!path.startsWith(inside))
        return std::nullopt;
    return path.mid(inside.size());
}

QString DeviceDestination(const QString &root, const TDeviceProfile &device) {
    const QString folder = CleanSubFolder(device.SubFolder);
    // Without a sub-folder the root comes back just as given, not cleaned.
    return folder.isEmpty() ? root : QDir::cleanPath(root + u'/' + folder);
}
