// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertoptions.h"
#include "core/convert/convertrule.h"

class TProfile;

// The conversion as the settings file keeps it, in a section of its own ("Convert"): the
// target ("opus:128"), when ("never", "lossless", "above:320", "unsupported", "always"), the
// formats the device plays ("mp3,aac") and the cache's limit in megabytes.
struct TConvertSettings {
    TConvertRule Rule;
    qint32 CacheLimitMB = qint32(DefaultConvertCacheLimit / (1024 * 1024));

    // The options of a copy run under these settings.
    TConvertOptions Options() const;

    friend bool operator==(const TConvertSettings &, const TConvertSettings &) = default;
};

// A missing or malformed key gives its default.
TConvertSettings ReadConvertSettings(const TProfile &profile);
void WriteConvertSettings(TProfile &profile, const TConvertSettings &settings);
// The same keys in another section (a device's own). Settings that are the defaults are not
// written into a section that holds none of the keys.
TConvertSettings ReadConvertSettings(const TProfile &profile, const QString &section);
void WriteConvertSettings(TProfile &profile, const QString &section,
                          const TConvertSettings &settings);
