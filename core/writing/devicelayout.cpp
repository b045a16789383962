// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/devicelayout.h"

#include "core/settings/profile.h"

#include <QString>

namespace {

// Stores a copy layout as four keys of one profile section, read and written under the same names.
// DeviceNamingText holds the spelling of each naming and ParseDeviceNaming compares against it, so
// a naming that was written reads back as itself. The reader reports no error: a value it cannot
// use leaves the default.
const QString NamesKey = QStringLiteral("Names");
const QString MaxFilesPerFolderKey = QStringLiteral("MaxFilesPerFolder");
const QString MaxFoldersKey = QStringLiteral("MaxFolders");
const QString MaxNameLengthKey = QStringLiteral("MaxNameLength");

// Zero means no limit, so a stored -5 comes back as 0, while 99 stays 99.
int ReadLimit(const TProfile &profile, const QString &section, const QString &key) {
    const qint32 value = profile.ReadInteger(section, key, 0);
    return value > 0 ? value : 0;
}

} // namespace

QString DeviceNamingText(TDeviceNaming naming) {
    switch (naming) {
    case TDeviceNaming::ArtistTitle:
        return QStringLiteral("artist-title");
    case TDeviceNaming::ArtistAlbum:
        return QStringLiteral("artist-album");
    case TDeviceNaming::Source:
        // Shares the return after the switch, which also answers a value outside the enumeration.
        break;
    }
    return QStringLiteral("source");
}

std::optional<TDeviceNaming> ParseDeviceNaming(const QString &text) {
    // A naming missing from this list would be written but never parsed back. Outer spaces and
    // letter case are ignored: " Artist-Title " gives ArtistTitle.
    for (const TDeviceNaming naming :
         {TDeviceNaming::Source, TDeviceNaming::ArtistTitle, TDeviceNaming::ArtistAlbum})
        if (text.trimmed().compare(DeviceNamingText(naming), Qt::CaseInsensitive) == 0)
            return naming;
    return std::nullopt;
}

QString DeviceLayoutSection() {
    return QStringLiteral("Layout");
}

TDeviceLayoutSettings ReadDeviceLayoutSettings(const TProfile &profile, const QString &section) {
    TDeviceLayoutSettings settings;
    if (const std::optional<TDeviceNaming> naming =
            ParseDeviceNaming(profile.ReadString(section, NamesKey, QString())))
        settings.Naming = *naming;
    settings.Layout.MaxFilesPerFolder = ReadLimit(profile, section, MaxFilesPerFolderKey);
    settings.Layout.MaxFolders = ReadLimit(profile, section, MaxFoldersKey);
    settings.Layout.MaxNameLength = ReadLimit(profile, section, MaxNameLengthKey);
    return settings;
}

void WriteDeviceLayoutSettings(TProfile &profile, const QString &section,
                               const TDeviceLayoutSettings &settings) {
    const QStringList keys = profile.Keys(section);
    // One key present is enough to write: defaults must replace old values, or a limit of 99 reset
    // to 0 would return at the next read.
    const bool anyKept = keys.contains(NamesKey) || keys.contains(MaxFilesPerFolderKey) ||
                         keys.contains(MaxFoldersKey) || keys.contains(MaxNameLengthKey);
    if (settings == TDeviceLayoutSettings() && !anyKept)
        return;
    profile.WriteString(section, NamesKey, DeviceNamingText(settings.Naming));
    profile.WriteInteger(section, MaxFilesPerFolderKey, settings.Layout.MaxFilesPerFolder);
    profile.WriteInteger(section, MaxFoldersKey, settings.Layout.MaxFolders);
    profile.WriteInteger(section, MaxNameLengthKey, settings.Layout.MaxNameLength);
}
