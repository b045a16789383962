// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertrule.h"
#include "core/platform/ioresult.h"

#include <QString>

// Reads what a conversion needs to know of a source from its headers: its format, bit rate,
// length, tags and cover. Cheap enough to ask of every file of a draw: only when the headers
// leave the length or the format open are a few packets read. A file that holds no sound the
// libraries can read is a failure with the reason.
TResult<TAudioProbe> ProbeAudio(const QString &path);

// The reason given for a file that holds no sound: "нет звуковой дорожки".
QString NoAudioReason();
