// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/randomlist.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Fitting a copy run to the device that the destination folder lies on: a draw limited by its
// free space, names its file system accepts, and a playlist of the copies beside them.

// The draw's options for filling the destination folder: its free space as the limit, each file
// counted in the file system's allocation units, and room for each file's directory entry (and
// its playlist line when a playlist goes beside the copies) besides. Nothing when the folder
// does not exist.
std::optional<TDrawOptions> DestinationDrawOptions(const QString &targetDir, bool devicePlaylist);

// What a copy list takes in the destination folder beside what is free there, both counted as the
// draw counts them (DestinationDrawOptions).
struct TCopyFit {
    qint64 NeededBytes = 0;
    qint64 FreeBytes = 0;
    bool Fits() const { return NeededBytes <= FreeBytes; }
};
// present, when given, tells for each file of the list whether its copy is there already: such
// a file takes no more room. Nothing when the folder does not exist.
std::optional<TCopyFit> CopyFitOf(const TFileList &copyList, const QString &targetDir,
                                  bool devicePlaylist, const std::vector<bool> &present = {});
// The list's files in order while they fit into the destination's free space, passing over
// those that do not, as the draw's fill does; those whose copies are there already (present) are
// kept. The whole list when the free space cannot be read.
TFileList FilesThatFit(const TFileList &copyList, const QString &targetDir, bool devicePlaylist,
                       const std::vector<bool> &present = {});
// "Не поместится: нужно X МБ, свободно Y МБ".
QString CopyDoesNotFitText(const TCopyFit &fit);

// Whether a file of the list fits within the limit of the draw's options at all.
bool AnyFileFits(const TFileList &list, const TDrawOptions &options);
// "На устройстве свободно X МБ: ни один файл не помещается".
QString NoFileFitsText(qint64 freeBytes);

// The largest file that FAT (FAT32 included) holds: 4 GiB less one byte.
constexpr qint64 MaxFatFileBytes = 4LL * 1024 * 1024 * 1024 - 1;
// Whether a file of bytes cannot be written to a file system of FAT's size limit.
inline bool TooLargeForFat(qint64 bytes) {
    return bytes > MaxFatFileBytes;
}

// The longest name, in UTF-16 units, that FAT, exFAT and NTFS hold.
constexpr qsizetype MaxDosNameLength = 255;

// A file name made valid on FAT, exFAT and NTFS: each of < > : " \ | ? * and each control
// character becomes "_", trailing dots and blanks go, a device name (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, with any extension) gets "_" after it, and a name longer than 255
// UTF-16 units is shortened, keeping its extension. A name left empty becomes "_".
QString DosFileName(const QString &name);

// The names of a folder's entries, folded for comparing without regard to letter case.
QSet<QString> FoldedEntryNames(const QString &folder);

// The name of the playlist of a copy run, and the names it takes when that is taken:
// "playlist.m3u8", "playlist 2.m3u8", "playlist 3.m3u8", ...
QString DevicePlaylistName(int attempt);

// The playlist's content: each name on a line of its own, UTF-8 without a byte-order mark, each
// line ended by CR LF. A name that holds a line break cannot stand on a line and is left out.
// With infoLines (one for each name), the playlist is extended: "#EXTM3U" first and each name
// after its information line.
QByteArray DevicePlaylistBytes(const QStringList &names, const QStringList &infoLines = {});

// Writes the playlist of names into targetDir under the first free name of DevicePlaylistName,
// never in place of a file (takenFolded: names already known to be taken, folded, when letter
// case does not tell names apart there). Returns the name written; throws EWriteError when it
// cannot be written.
QString WriteDevicePlaylist(const QString &targetDir, const QStringList &names,
                            const QSet<QString> &takenFolded, const QStringList &infoLines = {});
