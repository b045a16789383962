// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tags/tagrecord.h"
#include "tests/support/filelists.h"

#include <QString>

#include <vector>

// Small audio files for tests, made by hand: valid enough for TagLib to read their length and
// to write their tags, with silence (or nothing) where the sound would be.

// Writes a file of the kind its extension names (.mp3, .flac, .ogg, .opus, .m4a, .wav) that
// lasts about this many seconds. False for another extension or when it cannot be written.
bool WriteAudioFile(const QString &path, int seconds);

// Sets the file's tags with TagLib: the texts and numbers of the record (those that are empty or
// 0 are left out) and, unless it is 0, its rating in the file's own way (a "POPM" byte of
// the common steps, an "FMPS_RATING" fraction, an MP4 "rate" percentage).
bool WriteAudioTags(const QString &path, const TTagRecord &tags);

// Sets a rating as the file's format keeps it, as given: the "POPM" byte for MP3 and WAV, the
// comment of that key ("FMPS_RATING" or "RATING") for FLAC, Ogg and Opus, the "rate" item for
// M4A.
bool WriteRawRating(const QString &path, const QString &key, const QString &value);

// A tagged file in one call: WriteAudioFile, then WriteAudioTags.
bool WriteTaggedFile(const QString &path, const TTagRecord &tags, int seconds = 1);

// Albums of tagged songs below folder, "Джаз 1", "Рок 2", "Джаз 3", ... (every other one rock),
// each of tracks songs named by their track numbers ("1.mp3", ...), each lasting seconds, or
// when that is 0, from 6 to 15 seconds by album and track. The files with their sizes, album by
// album; empty when one cannot be written.
std::vector<TTestFile> WriteTaggedAlbums(const QString &folder, int albums, int tracks,
                                         int seconds = 0);
