// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertsettings.h"
#include "core/writing/devicelayout.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>

class TProfile;

// What a device keeps of the settings of the runs that fill it, so that choosing it again
// brings them back: kept in the settings file in a section of its own for each device, named by
// its file system's UUID ("Device 1234-ABCD"), which leaves the sections of the window as they
// are.

// How much a run puts on the device.
enum class TDeviceSizeRule {
    FreeSpace, // as much as its free space holds
    Fixed,     // the size given, at most the free space
    LeaveFree, // its free space less the megabytes given
};

struct TDeviceProfile {
    // Where the copies go below the device's root, "/" between folders; empty: the root.
    QString SubFolder;
    TDeviceSizeRule SizeRule = TDeviceSizeRule::FreeSpace;
    QString Size = QStringLiteral("1000"); // in MB as typed, for a fixed size
    qint32 LeaveFreeMB = 0;                // for LeaveFree
    bool Numbered = true;
    bool Playlist = true; // the device's playlist of the copies
    TDeviceLayoutSettings Layout;
    TConvertSettings Convert;

    // The bytes that a run leaves free on the device.
    qint64 KeepFreeBytes() const {
        return SizeRule == TDeviceSizeRule::LeaveFree ? qint64(LeaveFreeMB) * 1'000'000 : 0;
    }

    friend bool operator==(const TDeviceProfile &, const TDeviceProfile &) = default;
};

// The profiles of the devices by their UUIDs.
using TDeviceProfiles = std::map<QString, TDeviceProfile>;

// "Device <UUID>".
QString DeviceProfileSection(const QString &uuid);

// The size rules as the settings file spells them: "free", "fixed", "leave-free".
QString DeviceSizeRuleText(TDeviceSizeRule rule);
std::optional<TDeviceSizeRule> ParseDeviceSizeRule(const QString &text);

// The profile of a device, nothing when the file has none (a device not seen before); a missing
// or malformed key gives its default.
std::optional<TDeviceProfile> ReadDeviceProfile(const TProfile &profile, const QString &uuid);
// Every device's profile in the file.
TDeviceProfiles ReadDeviceProfiles(const TProfile &profile);
// Writes every key of the profile into the device's section; the other keys of the section and
// every other section stay.
void WriteDeviceProfile(TProfile &profile, const QString &uuid, const TDeviceProfile &device);

// The sub-folder of a destination on a device mounted at root: the path below root, "" for the
// root itself; nothing when the destination is not on it.
std::optional<QString> SubFolderOnDevice(const QString &root, const QString &destination);
// The destination of a profile on a device mounted at root.
QString DeviceDestination(const QString &root, const TDeviceProfile &device);
