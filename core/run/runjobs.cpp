// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/runjobs.h"

#include "core/lists/formatmb.h"
#include "core/tags/tagjob.h"

#include <QCoreApplication>

#include <utility>

namespace {

// Reads the tags of the list's files that known lacks, through the cache: known then holds them
// (those read before a cancel too). False when the user cancelled.
bool ReadMissingTags(const TFileList &list, const QString &cacheFile,
                     std::shared_ptr<const TTagTable> &known, TJobContext &context,
                     const std::shared_ptr<TTagPreload> &preload = nullptr) {
    if (HasTagsOf(known.get(), list))
        return true;
    TTagReadResult read = ReadListTags(list, cacheFile, known, context, preload);
    known = std::move(read.Tags);
    return !read.Cancelled;
}

// The tags that the draw of the plan looks at, read first where the plan lacks them: the plan
// and read then hold them. False when the user cancelled.
bool ReadDrawTags(const TFileList &fullList, TDrawPlan &plan,
                  std::shared_ptr<const TTagTable> &read, TJobContext &context,
                  const std::shared_ptr<TTagPreload> &preload) {
    if (!plan.NeedsTags() || HasTagsOf(plan.Tags.get(), fullList))
        return true;
    const bool finished = ReadMissingTags(fullList, plan.TagCacheFile, plan.Tags, context, preload);
    read = plan.Tags;
    return finished;
}

} // namespace

// Wraps the long steps of a run, from the scan to the wait for a flush, in job objects. Each Make
// function only builds its job: the work sits in a lambda that is handed a TJobContext, through
// which it reports progress and learns of a cancel. The lambdas capture by value, so the caller's
// variables need not outlive the call; marks, tags and flush are shared by pointer.
std::unique_ptr<TScanJob> MakeScanJob(const QString &sourceDir,
                                      std::shared_ptr<const TFolderMarks> marks,
                                      const TExtensionRules &rules) {
    return std::make_unique<TScanJob>([sourceDir, marks = std::move(marks),
                                       rules](TJobContext &context) {
        // The marks are read only when the job runs: the captured pointer keeps them alive until
        // then and must not be null.
        return ScanSourceFolderInBackground(sourceDir, *marks, rules, context.ProgressProtocol(),
                                            context.WordsProtocol());
    });
}

// FormatMB gets the size in millions of bytes, not in units of 1024 * 1024: 5500000 bytes go in as
// 5.5.
QString DrawProgressWords(int files, qint64 bytes) {
    return QCoreApplication::translate("Draw", "Выбрано файлов: %1, %2 МБ")
        .arg(files)
        .arg(FormatMB(static_cast<double>(bytes) / 1e6));
}

std::unique_ptr<TDrawJob> MakeDrawJob(TFileList fullList, const TDrawPlan &plan,
                                      const TDrawOptions &options,
                                      std::shared_ptr<TTagPreload> preload) {
    return std::make_unique<TDrawJob>([fullList = std::move(fullList), plan, options,
                                       preload = std::move(preload)](TJobContext &context) {
        TDrawJobResult result;
        TDrawPlan tagged = plan;
        if (!ReadDrawTags(fullList, tagged, result.Tags, context, preload)) {
            result.Outcome.Finished = false;
            return result;
        }
        const TProgressFunction steps = context.ProgressProtocol();
        const QString start = ProgressStart();
        // A step of the draw takes far less than a report: only one in many is reported,
        // the first always, while every step looks for a cancel.
        constexpr unsigned ReportEvery = 1024;
        unsigned step = 0;
        const TProgressFunction progress = [&](const QString &action, const QString &operationText,
                                               qint32 min, qint32 max, qint32 position) {
            if (action != start)
                return steps(action, operationText, min, max, position);
            if (step++ % ReportEvery != 0)
                return !context.CancelRequested();
            // Files that are converted take what their estimates say, which the bar shows in
            // whole megabytes; their own sizes would say far more than the limit.
            const qint64 bytes = tagged.Convert.IsActive() ? qint64(position) * 1'000'000
                                                           : result.Drawn.TotalBytes();
            context.SetWords(DrawProgressWords(result.Drawn.Count(), bytes), false);
            return steps(action, operationText, min, max, position);
        };
        result.Outcome = DrawFromPlan(fullList, tagged, options, result.Drawn, progress);
        return result;
    });
}

std::unique_ptr<TCopyJob> MakeCopyJob(TFileList copyList, const QString &targetDir, bool numbered,
                                      const TCopyOptions &options) {
    return std::make_unique<TCopyJob>(
        [copyList = std::move(copyList), targetDir, numbered, options](TJobContext &context) {
            TCopyOptions named = options;
            // Names from the tags: those not read yet are read first, through the cache.
            if (options.Naming != TDeviceNaming::Source &&
                !ReadMissingTags(copyList, options.TagCacheFile, named.Tags, context)) {
                TCopyRunResult result;
                result.Cancelled = true;
                return result;
            }
            return CopyListedFiles(copyList, targetDir, numbered, context.ProgressProtocol(), named,
                                   context.WordsProtocol());
        });
}

std::unique_ptr<TDevicePlanJob> MakeDevicePlanJob(TFileList fullList,
                                                  const TDeviceRunSettings &settings,
                                                  std::shared_ptr<TTagPreload> preload) {
    return std::make_unique<TDevicePlanJob>([fullList = std::move(fullList), settings,
                                             preload = std::move(preload)](TJobContext &context) {
        TDevicePlanJobResult result;
        TDeviceRunSettings tagged = settings;
        TDrawPlan draw = settings.DrawPlan();
        if (!ReadDrawTags(fullList, draw, result.Tags, context, preload)) {
            result.Cancelled = true;
            return result;
        }
        tagged.Draw.Tags = draw.Tags;
        result.Plan = PlanDeviceRun(fullList, tagged, context.ProgressProtocol());
        if (!result.Plan)
            return result;
        TDevicePlan &plan = *result.Plan;
        if (!plan.DrawFinished) {
            result.Cancelled = true;
            return result;
        }
        // Names from the tags: those of the new files not read yet are read now, before
        // anything is done on the device.
        if (plan.Settings.Layout.Naming != TDeviceNaming::Source &&
            !HasTagsOf(plan.Settings.Draw.Tags.get(), plan.Write)) {
            const bool finished = ReadMissingTags(plan.Write, plan.Settings.Draw.TagCacheFile,
                                                  plan.Settings.Draw.Tags, context);
            result.Tags = plan.Settings.Draw.Tags;
            if (!finished)
                result.Cancelled = true;
        }
        return result;
    });
}

std::unique_ptr<TDeviceRunJob> MakeDeviceRunJob(TDevicePlan plan) {
    return std::make_unique<TDeviceRunJob>([plan = std::move(plan)](TJobContext &context) {
        return RunDevicePlan(plan, context.ProgressProtocol(), context.WordsProtocol());
    });
}

std::unique_ptr<TPlaylistJob> MakePlaylistJob(TFileList copyList, const QString &fileName,
                                              std::shared_ptr<const TTagTable> tags) {
    return std::make_unique<TPlaylistJob>(
        [copyList = std::move(copyList), fileName, tags = std::move(tags)](TJobContext &context) {
            TPlaylistJobResult result;
            const TProgressFunction steps = context.ProgressProtocol();
            result.Written = WritePlaylist(
                copyList, fileName,
                [&](const QString &action, const QString &operationText, qint32 min, qint32 max,
                    qint32 position) {
                    const bool goOn = steps(action, operationText, min, max, position);
                    if (!goOn)
                        result.Cancelled = true;
                    return goOn;
                },
                tags);
            return result;
        });
}

std::unique_ptr<TFlushWaitJob> MakeFlushWaitJob(std::shared_ptr<TDeviceFlush> flush) {
    // The job holds its own share of the flush, which therefore lives on even if the caller lets
    // go of it.
    return std::make_unique<TFlushWaitJob>([flush = std::move(flush)](TJobContext &context) {
        return WaitWithProgress(*flush, context.ProgressProtocol(), context.WordsProtocol());
    });
}
