// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ioresult.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// The record that a device keeps of what this program wrote there, in a hidden folder at its
// root. It is what makes a file "ours": a later run removes or renames a file only when the
// record lists it and the file is still exactly as it was written. Files the record does not
// list are the user's and are never touched.

// A file the program wrote to the device.
struct TRecordedFile {
    QString Path; // from the device's root, "/" between folders ("Music/01 Song.mp3")
    qint64 Size = 0;
    qint64 ModifiedMs = 0; // the modification time as the device keeps it
    QString Checksum;      // SampledChecksum of the file as written
    QString Source;        // the full path of the file it is a copy of; empty for the playlist
    int Run = 0;           // the run that wrote it
    int Number = 0;        // the number in front of its name; 0 when it has none
    friend bool operator==(const TRecordedFile &, const TRecordedFile &) = default;
};

struct TDeviceRecord {
    int LastRun = 0;
    // The files of ours in play order.
    std::vector<TRecordedFile> Files;
    // The playlist of ours, when one was written.
    std::optional<TRecordedFile> Playlist;
    friend bool operator==(const TDeviceRecord &, const TDeviceRecord &) = default;
};

// The record's folder at the device's root, and the record's path below a root.
QString DeviceRecordFolder();
QString DeviceRecordPath(const QString &root);

// The record as JSON (UTF-8), and back; nothing when the text is not a whole record of this
// format (damaged, cut off, another version, a path that leaves the device).
QByteArray DeviceRecordToBytes(const TDeviceRecord &record);
std::optional<TDeviceRecord> DeviceRecordFromBytes(const QByteArray &bytes);

// The record of the device at root. A missing, unreadable or damaged record reads as empty:
// then nothing on the device counts as ours.
TDeviceRecord ReadDeviceRecord(const QString &root);

// Writes the record whole, in place of the earlier one in one step (a new file renamed over
// it), so that a run cut off at any moment leaves either record, never a part of one.
TResult<void> WriteDeviceRecord(const QString &root, const TDeviceRecord &record);

// A checksum of a file as it stands: SHA-256 of its size, its first and its last 64 KiB. It
// tells a file replaced by another of the same size and time without reading all of a device
// at each run. Empty when the file cannot be read.
QString SampledChecksum(const QString &path);

// The file at a path below root as it stands now: its size, time and checksum (Source, Run
// and Number are left empty). Nothing when it is no regular file or cannot be read.
std::optional<TRecordedFile> DescribeFile(const QString &root, const QString &path);

// Whether the recorded file is on the device exactly as it was written: the same size and
// checksum, and its time within the 2 seconds that FAT keeps.
bool IsAsWritten(const QString &root, const TRecordedFile &file);
