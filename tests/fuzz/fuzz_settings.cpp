// SPDX-License-Identifier: GPL-3.0-or-later
// The settings reader on any bytes: parsing a file, reading every setting and the unmarked
// folders, and writing the settings back must neither crash, hang nor touch memory wrongly.
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TProfile profile = TProfile::FromBytes(content);
    const TStoredSettings settings = ReadStoredSettings(profile, QStringLiteral("/prog"));
    (void)ReadExclusionFolders(profile);
    WriteStoredSettings(profile, settings);
    // What was written reads back as the same settings.
    const TProfile again = TProfile::FromBytes(profile.ToBytes());
    if (!(ReadStoredSettings(again, QStringLiteral("/prog")) == settings))
        __builtin_trap();
    return 0;
}
