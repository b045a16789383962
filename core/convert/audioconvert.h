// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertrule.h"

#include <QString>

#include <functional>

// The outcome of converting one file.
struct TConvertResult {
    enum TOutcome {
        Converted,    // the target now holds the whole converted file
        TargetExists, // a file of that name was there already and was left alone
        Failed,       // nothing was left under the target's name; Reason tells why
        Cancelled,    // stopped when asked; nothing was left behind
    };
    TOutcome Outcome = Failed;
    QString Reason;
    qint64 Bytes = 0; // the converted file's size
};

// Asked between the steps of a conversion, a few hundred times a second: true stops it.
using TCancelCheck = std::function<bool()>;

// Converts source into the target format at target (a path with the converted extension):
// decodes it, resamples where the encoder needs another rate or layout (at most two channels),
// encodes it and writes the container, with the source's tags and its front cover where the
// container holds one. The file is written under a temporary name in the target's folder and
// gets its name only when whole, never in place of a file of that name; the source is only read.
TConvertResult ConvertAudioFile(const QString &source, const QString &target,
                                const TConvertTarget &format, const TCancelCheck &cancelled = {});
