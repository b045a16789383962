// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/runflow.h"

#include "core/platform/errors.h"
#include "core/settings/runhistory.h"
#include "core/writing/devicefit.h"

std::optional<TDrawOptions> DrawOptionsOf(const TDrawPlan &plan) {
    TDrawOptions options;
    if (plan.FreeSpace) {
        const std::optional<TDrawOptions> fit =
            DestinationDrawOptions(plan.Target, plan.PlaylistBeside);
        if (!fit)
            return std::nullopt;
        options = *fit;
    }
    options.Fill = plan.Fill;
    return options;
}

TDrawOutcome DrawFromPlan(const TFileList &fullList, const TDrawPlan &plan,
                          const TDrawOptions &options, TFileList &drawn,
                          const TProgressFunction &progress) {
    if (plan.Selection.IsActive()) {
        const TFileList passing = FilesPassingFilter(fullList, plan.Tags.get(), plan.Selection);
        TDrawPlan unfiltered = plan;
        unfiltered.Selection = TTagFilter();
        return DrawFromPlan(passing, unfiltered, options, drawn, progress);
    }
    const TRecentFiles recent = plan.Order.Fresh
                                    ? RecentFiles(ReadRunHistory(plan.HistoryFile), plan.Order)
                                    : TRecentFiles();
    std::vector<qint32> order =
        BuildDrawOrder(fullList, plan.Order.Balance && !plan.Music.BalanceByArtist, recent);
    if (plan.Music.IsActive()) {
        const TTagTable none(fullList.Store() ? fullList.Store()->FileCount() : 0);
        order = ApplyTagDrawOrder(fullList, plan.Tags ? *plan.Tags : none, plan.Music,
                                  std::move(order));
    }
    TDrawOptions counting = options;
    if (plan.Convert.IsActive() && !counting.Bytes && fullList.Store())
        counting.Bytes =
            std::make_shared<TConvertEstimates>(plan.Convert, fullList.Store(), plan.Tags);
    TDrawOutcome outcome;
    outcome.Finished = DrawCopyList(fullList, drawn, plan.LimitText, order, progress, counting);
    if (outcome.Finished)
        outcome.RecentDrawn = CountRecentFiles(drawn, recent);
    if (counting.Bytes) {
        for (const TFileId file : drawn.Ids())
            outcome.EstimatedBytes += counting.Bytes->BytesOf(file);
        outcome.Room = ConvertRoomOf(fullList, order, plan.LimitText, counting);
    } else {
        outcome.EstimatedBytes = drawn.TotalBytes();
    }
    return outcome;
}

std::optional<QString> RecordWrittenFiles(const QString &historyFile, const QStringList &written,
                                          bool freshPicks) {
    try {
        RecordRun(historyFile, written);
    } catch (const EWriteError &error) {
        if (freshPicks)
            return error.Message();
    }
    return std::nullopt;
}
