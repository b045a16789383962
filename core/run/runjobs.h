// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/devices/refresh.h"
#include "core/jobs/job.h"
#include "core/lists/filelist.h"
#include "core/lists/foldermarks.h"
#include "core/lists/folderscan.h"
#include "core/run/runflow.h"
#include "core/writing/deviceflush.h"
#include "core/writing/writer.h"

#include <QString>

#include <memory>
#include <optional>

class TTagPreload;

// The long operations of a run as jobs, the same for the window and the command line: each
// works on its own copies of what it reads, so that nothing the user changes meanwhile reaches
// it.

// "Общий список": the full list, or nothing when the user cancelled.
using TScanJob = TJobOf<std::optional<TFileList>>;
std::unique_ptr<TScanJob> MakeScanJob(const QString &sourceDir,
                                      std::shared_ptr<const TFolderMarks> marks,
                                      const TExtensionRules &rules);

// "Создать список": the files drawn (those taken before a cancel too) and what the draw did.
// With the selection on, the tags of the full list are read first where the plan lacks them:
// then Tags holds them (those read before a cancel too).
struct TDrawJobResult {
    TFileList Drawn;
    TDrawOutcome Outcome;
    std::shared_ptr<const TTagTable> Tags;
};
using TDrawJob = TJobOf<TDrawJobResult>;
// The generator is used as it stands when the job starts: the caller seeds it first. The tags
// are read with the cache's rows that preload read during the scan, when it has them (see
// TTagPreload).
std::unique_ptr<TDrawJob> MakeDrawJob(TFileList fullList, const TDrawPlan &plan,
                                      const TDrawOptions &options,
                                      std::shared_ptr<TTagPreload> preload = {});
// The words under the bar while a draw goes on.
QString DrawProgressWords(int files, qint64 bytes);

// "Записать!" as a copy: the copies, the playlist beside them when asked, and the flush. Names
// made from the tags have the tags that options lack read first (a cancel then copies nothing).
using TCopyJob = TJobOf<TCopyRunResult>;
std::unique_ptr<TCopyJob> MakeCopyJob(TFileList copyList, const QString &targetDir, bool numbered,
                                      const TCopyOptions &options);

// "Обновить устройство": the plan of a run on the device (PlanDeviceRun), with the generator as
// the caller seeded it. The tags are read first where the plan's draw needs them and its
// settings lack them, and those of the new files where their names come from the tags: then the
// plan's settings and Tags hold them (those read before a cancel too), the full list's with the
// rows of preload as the draw job's. No plan when the device's folder cannot be read.
struct TDevicePlanJobResult {
    std::optional<TDevicePlan> Plan;
    bool Cancelled = false; // the user cancelled: nothing is to be done on the device
    std::shared_ptr<const TTagTable> Tags;
};
using TDevicePlanJob = TJobOf<TDevicePlanJobResult>;
std::unique_ptr<TDevicePlanJob> MakeDevicePlanJob(TFileList fullList,
                                                  const TDeviceRunSettings &settings,
                                                  std::shared_ptr<TTagPreload> preload = {});

// Carries out the plan of a run on the device (RunDevicePlan).
using TDeviceRunJob = TJobOf<TDeviceRunResult>;
std::unique_ptr<TDeviceRunJob> MakeDeviceRunJob(TDevicePlan plan);

// "Записать!" as a playlist, extended with the files' tags as far as tags (of the list's store)
// holds them. A cancel keeps the lines written so far. A playlist that cannot be written fails
// the job with EWriteError.
struct TPlaylistJobResult {
    TPlaylistResult Written;
    bool Cancelled = false;
};
using TPlaylistJob = TJobOf<TPlaylistJobResult>;
std::unique_ptr<TPlaylistJob> MakePlaylistJob(TFileList copyList, const QString &fileName,
                                              std::shared_ptr<const TTagTable> tags = nullptr);

// Waits for a flush that a cancelled copy left going on (before the window closes): true once
// it has ended, false when the user cancelled the wait.
using TFlushWaitJob = TJobOf<bool>;
std::unique_ptr<TFlushWaitJob> MakeFlushWaitJob(std::shared_ptr<TDeviceFlush> flush);
