// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tags/tagrecord.h"

#include <QString>
#include <QStringView>

#include <optional>

// Whether a file of this name is of a kind whose tags are read (MP3, FLAC, Ogg Vorbis, Opus,
// M4A, WAV), by its extension: a file of another kind is never opened for its tags.
bool HasTagFormat(QStringView fileName);

// Reads the tags and the length of an audio file with TagLib. Nothing when the file is of no
// known kind, cannot be opened or is not what its extension says.
std::optional<TTagRecord> ReadFileTags(const QString &path);
