// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/runjobs.h"

#include "core/lists/formatmb.h"
#include "core/tags/tagjob.h"

#include <QCoreApplication>

#include <utility>

std::unique_ptr<TScanJob> MakeScanJob(const QString &sourceDir,
                                      std::shared_ptr<const TFolderMarks> marks,
                                      const TExtensionRules &rules) {
    return std::make_unique<TScanJob>([sourceDir, marks = std::move(marks),
                                       rules](TJobContext &context) {
        return ScanSourceFolderInBackground(sourceDir, *marks, rules, context.ProgressProtocol(),
                                            context.WordsProtocol());
    });
}

QString DrawProgressWords(int files, qint64 bytes) {
    return QCoreApplication::translate("Draw", "Выбрано файлов: %1, %2 МБ")
        .arg(files)
        .arg(FormatMB(static_cast<double>(bytes) / 1e6));
}

std::unique_ptr<TDrawJob> MakeDrawJob(TFileList fullList, const TDrawPlan &plan,
                                      const TDrawOptions &options) {
    return std::make_unique<TDrawJob>([fullList = std::move(fullList), plan,
                                       options](TJobContext &context) {
        TDrawJobResult result;
        TDrawPlan tagged = plan;
        if (plan.NeedsTags() && !HasTagsOf(plan.Tags.get(), fullList)) {
            TTagReadResult read = ReadListTags(fullList, plan.TagCacheFile, plan.Tags, context);
            result.Tags = tagged.Tags = std::move(read.Tags);
            if (read.Cancelled) {
                result.Outcome.Finished = false;
                return result;
            }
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
    return std::make_unique<TCopyJob>([copyList = std::move(copyList), targetDir, numbered,
                                       options](TJobContext &context) {
        TCopyOptions named = options;
        // Names from the tags: those not read yet are read first, through the cache.
        if (options.Naming != TDeviceNaming::Source && !HasTagsOf(options.Tags.get(), copyList)) {
            TTagReadResult read =
                ReadListTags(copyList, options.TagCacheFile, options.Tags, context);
            named.Tags = std::move(read.Tags);
            if (read.Cancelled) {
                TCopyRunResult result;
                result.Cancelled = true;
                return result;
            }
        }
        return CopyListedFiles(copyList, targetDir, numbered, context.ProgressProtocol(), named,
                               context.WordsProtocol());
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
    return std::make_unique<TFlushWaitJob>([flush = std::move(flush)](TJobContext &context) {
        return WaitWithProgress(*flush, context.ProgressProtocol(), context.WordsProtocol());
    });
}
