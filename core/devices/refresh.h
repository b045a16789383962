// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/devices/deviceprofile.h"
#include "core/devices/devicerecord.h"
#include "core/lists/filelist.h"
#include "core/run/runflow.h"
#include "core/writing/writer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Keeping a device fresh: the files of earlier runs that are still exactly as written make room
// for a new draw, the files of ours are numbered for the whole device and one playlist plays
// them all. What is ours is what the device's record lists and what is still as written.

// What a refresh (or a run that only adds) of a device takes.
struct TDeviceRunSettings {
    QString Root;      // the device's mount point
    QString SubFolder; // where the copies go, below the root; empty: the root
    // Remove the files of ours before the draw (a refresh); otherwise they stay and the new
    // ones follow them.
    bool Replace = true;
    bool Numbered = true;
    bool Playlist = true;
    // Room left free on the device after the run.
    qint64 KeepFreeBytes = 0;
    // The draw's limit text bounds what is written too, within the room the device has.
    bool FixedSize = false;
    // The draw: its order (fresh picks), its history and the fill, the selection, the options
    // that look at the tags and the tags (which the playlist's lines and the names from the
    // tags come from too). Its target and free space come from the device, and its limit too
    // unless FixedSize.
    TDrawPlan Draw;
    // The names of the copies and the player's limits; the conversion on the way.
    TDeviceLayoutSettings Layout;
    TConvertOptions Convert;

    // The folder the copies go into.
    QString TargetFolder() const;
    // The draw as the plan takes it: into the target folder, each file that the conversion
    // converts counted by its estimated converted size.
    TDrawPlan DrawPlan() const;
};

// The settings of a run on the device mounted at root as its profile has them: the sub-folder,
// the size rule (the limit text its fixed size), the numbers, the playlist, the names, the
// limits and the conversion. The draw's order and history are the caller's.
TDeviceRunSettings DeviceRunSettingsOf(const TDeviceProfile &profile, const QString &root);
// The draw of a refresh in the settings: the device is filled (the draw goes on past a file that
// does not fit) and the files of the last runs come last, with the order's other options.
void SetRefreshDraw(TDeviceRunSettings &settings, const TDrawOrderOptions &order,
                    const QString &historyFile);

// Why a file of an earlier run stays where a refresh would have removed it.
enum class TKeptReason {
    Changed,    // it is no longer as it was written: the user's now
    SourceGone, // its source is gone: the copy may be the last one
};

struct TKeptFile {
    TRecordedFile File;
    TKeptReason Reason;
};

// What a run will do on the device, before anything is done.
struct TDevicePlan {
    TDeviceRunSettings Settings;
    TDeviceRecord Record; // the record as read
    std::vector<TRecordedFile> Remove;
    std::vector<TKeptFile> Kept;
    // The files of ours that stay on the device and remain ours, in play order.
    std::vector<TRecordedFile> Stay;
    TFileList Write; // the new files, in play order
    bool DrawFinished = true;
    qint64 RemoveBytes = 0;
    qint64 WriteBytes = 0; // with the conversion on, the files it converts by their estimates
    qint64 FreeNowBytes = 0;
    qint64 FreeAfterBytes = 0; // as the plan reckons it
    qint64 AllocationUnit = 1;
    // How the draw counted the room each file takes (with the conversion on, the files it
    // converts by their estimates) and the room kept back (the record's among it), and the room
    // the record took then.
    TDrawOptions Fit;
    qint64 RecordBytes = 0;
    // With the conversion on: the room of the draw, which the copy keeps to with the real sizes
    // of the converted files and tops the list up from.
    std::shared_ptr<const TConvertRoom> Room;

    // The folder the copies go into.
    QString TargetFolder() const { return Settings.TargetFolder(); }
};

// Computes the plan from the device's record, the device and a draw from the full list, with
// the generator as the caller seeded it, by the tags the settings hold (MakeDevicePlanJob reads
// those the draw needs first). Nothing when the device's folder cannot be read.
// Throws EConvertError when the draw's limit text is no number.
std::optional<TDevicePlan> PlanDeviceRun(const TFileList &fullList,
                                         const TDeviceRunSettings &settings,
                                         const TProgressFunction &progress);

// "Удалить: N файлов (X МБ) · Записать: M файлов (Y МБ) · Останется свободно: Z МБ".
QString DevicePlanSummary(const TDevicePlan &plan);
// The summary and below it the files kept with their reasons.
QString DevicePlanText(const TDevicePlan &plan);

// What a run on the device did.
struct TDeviceRunResult {
    bool Cancelled = false;
    int Removed = 0;
    qint64 RemovedBytes = 0;
    int Renamed = 0;
    qint64 WrittenBytes = 0;  // on the device: a converted file by its own size
    QStringList FailureLines; // removals and renames that failed, "<path>: <reason>"
    TCopyRunResult Copy;
    QString Playlist; // the playlist's path below the root, when one was written
    QString PlaylistFailure;
    QString RecordFailure; // "<path>: <reason>" when the record could not be written
    qint64 FreeBytes = 0;  // free on the device at the end
    // The new files left out from the end of the list because the device had less room after
    // the removals than the plan reckoned.
    int LeftOut = 0;
    qint64 LeftOutBytes = 0;
};

// The operation text of the removal.
QString RemovalOperationText();

// Carries out a plan: the removals, the renames for the numbering, the copies, then the
// playlist and the record. Before the copies the free space is read again: where the new files
// no longer fit, the list is cut from its end rather than let a copy run out of room. A file is
// removed or renamed only when it is still as written at that moment. A cancel stops where it is
// and still writes the record of what is on the device. The copies are named from the tags of
// the plan's settings (MakeDevicePlanJob reads those the names need).
TDeviceRunResult RunDevicePlan(const TDevicePlan &plan, const TProgressFunction &progress,
                               const TProgressWordsFunction &words = {});

// The closing words of a run on the device: written, removed, renamed, skipped, failed, free.
QString DeviceRunClosingMessage(const TDeviceRunResult &result);
