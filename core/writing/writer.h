// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertoptions.h"
#include "core/lists/filelist.h"
#include "core/lists/progress.h"
#include "core/tags/tagtable.h"
#include "core/writing/devicefit.h"
#include "core/writing/devicelayout.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TDeviceFlush;

// The operation text of a copy run in the progress protocol.
QString CopyOperationText();

// The operation text of a playlist run.
QString PlaylistOperationText();

// True when path names an existing folder.
bool TargetFolderExists(const QString &path);

// The running number of a row as it goes in front of a copy's name: padded with zeros to the
// width of rowCount (the list's files and one more, as the table counts its header row), so
// that every number of one run is equally wide.
QString NumberPart(int row, int rowCount);

// Where the copy of source goes as the source names it: the target folder, then the name of
// source (after its last "/"), with the number part and a blank in front of it when numbered.
// The names from the tags, the sub-folders and the player's limits: LayOutCopies.
QString CopyTargetPath(const QString &targetDir, const QString &source, int row, int rowCount,
                       bool numbered);

// What a copy run does beside copying.
struct TCopyOptions {
    // Ends the run with a playlist of its files in the target folder.
    bool DevicePlaylist = false;
    // The files the rule names are converted on the way, under their new extension.
    TConvertOptions Convert;
    // The number of the list's first file and the digits of every number (0: as many as the
    // list's count has), for a run whose numbers follow those already on a device.
    int FirstNumber = 1;
    int NumberWidth = 0;
    // The names of the copies, and the limits of the player that reads them.
    TDeviceNaming Naming = TDeviceNaming::Source;
    TDeviceLayout Layout;
    // The tags of the list's store as far as they were read: for names made from them, and for
    // the playlist's lines, which tell each file's length, artist and title once any is known.
    // Where the copy job looks up and keeps those it lacks.
    std::shared_ptr<const TTagTable> Tags;
    QString TagCacheFile;
    // Only the files that fit into the target's free space are copied: the list's files in
    // order while they fit, passing over those that do not. The others are told as not written.
    bool OnlyWhatFits = false;
};

// What one copy run did.
struct TCopyRunResult {
    bool Cancelled = false;
    int Copied = 0;
    qint64 CopiedBytes = 0; // the sizes of the files copied
    int Renamed = 0;        // copied under a name changed to suit the target's file system
    int Skipped = 0;        // a file of that name was already in the target folder
    int Failed = 0;
    // With conversion: not written, since its converted size no longer fitted on the device or
    // within the limit; and written beyond the list, in the room converted files left.
    int NoRoom = 0;
    int ToppedUp = 0;
    QStringList FailureLines; // "<source>: <reason>", the first ones only
    QString SyncFailure;      // "<target folder>: <reason>" when its device was not written
    QString Playlist;         // the name of the playlist written into the target folder
    QString PlaylistFailure;  // the error's text when it could not be written
    // The source paths of the files copied, in list order, and the paths of their copies.
    QStringList Written;
    // The target's free space once the run is over, where it could be read.
    std::optional<qint64> FreeBytes;
    // After a cancel: the flush of the files copied, which goes on by itself. The device must
    // stay plugged in until it has ended; its failure is still to be told.
    std::shared_ptr<TDeviceFlush> FlushGoingOn;
    QStringList WrittenTargets;
    // Files of the list that were not written, and why: no room left for them (OnlyWhatFits),
    // a folder beyond the player's limit, a file too large for the target's file system.
    int NotFitting = 0;
    int OverFolderLimit = 0;
    int TooLarge = 0;
    QStringList NotWrittenLines; // "<source>: <reason>", the first ones only
};

// The most failures that the closing message names one by one.
constexpr int MaxFailureLines = 10;

// Copies the files of the copy list into the target folder, never replacing a file,
// with one "start" progress step before each row and more while a large file is copied; the
// bar stands for the bytes copied of the list's total, out of CopyGaugeMax. A cancel stops at
// once, inside a file too (its temporary file is removed), without "stop". Otherwise it
// writes the playlist when asked, then writes the target's file system to its device with the
// step "запись данных на устройство." and then calls "stop". Each copy goes where LayOutCopies
// puts it, its folders made on the way: on a file system of DOS-style names each name is made
// valid there first, and a name taken in another letter case counts as taken. Nothing larger than
// its file system holds is written to FAT.
// words, when given, tells the file, the megabytes and the time left.
constexpr qint32 CopyGaugeMax = 10000;
TCopyRunResult CopyListedFiles(const TFileList &copyList, const QString &targetDir, bool numbered,
                               const TProgressFunction &progress, const TCopyOptions &options = {},
                               const TProgressWordsFunction &words = {});

// The check before a copy: what the copies of the list take in the target folder beside its free
// space (CopyFitOf), placed as CopyListedFiles places them; the copies there already take no
// more room. Nothing when the folder does not exist, or when files are converted on the way:
// their sizes are known only once converted, and that copy keeps within the room itself.
std::optional<TCopyFit> CheckCopyFits(const TFileList &copyList, const QString &targetDir,
                                      bool numbered, const TCopyOptions &options);

// The words under the bar during a copy: the file's number, the megabytes done of the total,
// the file's name and, once known, the time left.
QString CopyProgressWords(int file, int files, qint64 doneBytes, qint64 totalBytes,
                          const QString &name, double secondsLeft);

// The message that ends a copy run that was not cancelled: "Готово", and below it the run in
// numbers: the files and megabytes copied, the names changed for the device, the files passed
// over, those not written for want of room or by the player's limits, those that failed (with the
// first reasons), and the free space left.
QString CopyClosingMessage(const TCopyRunResult &result);

// The lines of the closing message that tell the files not written by reason (no room, the
// player's folders, too large for the file system) and the first of them by name.
QStringList CopyNotWrittenLines(const TCopyRunResult &result);

// The message that ends a cancelled copy run: what it did before the cancel and, while the
// flush of those files goes on, that the device must stay plugged in.
QString CopyCancelledMessage(const TCopyRunResult &result);
// That line alone; empty when no flush goes on.
QString FlushGoingOnNote(const TCopyRunResult &result);

// What a playlist run left out.
struct TPlaylistResult {
    // The paths that a playlist line cannot hold (a line break in the name), in list order.
    QStringList NotWritten;
};

// Whether a path fits on a playlist line: it holds no line break, which would split it into two
// entries, the second a name that the player looks for somewhere else.
bool FitsPlaylistLine(const QString &path);

// Writes the copy list's paths as a playlist, one line per file in the system's encoding, each
// ended by CR LF, with a "start" progress step after each row. When tags (of the list's store)
// holds the tags of any of its files, the playlist is extended: "#EXTM3U" first and each path
// after its "#EXTINF" line (see TPlaylistTags). A path that does not fit on a line is not
// written but returned. A cancel keeps the lines written so far. The file takes its name only
// when it is whole: a failure leaves an earlier file of that name as it was and throws
// EWriteError.
TPlaylistResult WritePlaylist(const TFileList &copyList, const QString &fileName,
                              const TProgressFunction &progress,
                              const std::shared_ptr<const TTagTable> &tags = nullptr);

// The lines that report the paths a playlist run left out: "Не записано в плейлист: N" and the
// first of them by name; empty when every path was written.
QString PlaylistNotWrittenNote(const TPlaylistResult &result);
