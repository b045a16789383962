// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/runflow.h"

#include "core/platform/errors.h"
#include "core/settings/runhistory.h"
#include "core/writing/devicefit.h"

#include <algorithm>

std::optional<TDrawOptions> DrawOptionsOf(const TDrawPlan &plan) {
    TDrawOptions options;
    if (plan.FreeSpace) {
        const std::optional<TDrawOptions> fit =
            DestinationDrawOptions(plan.Target, plan.PlaylistBeside);
        if (!fit)
            return std::nullopt;
        options = *fit;
        options.LimitBytes = std::max<qint64>(0, *options.LimitBytes - plan.KeepFreeBytes);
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
    TDrawOutcome outcome;
    outcome.Finished = DrawCopyList(fullList, drawn, plan.LimitText, order, progress, options);
    if (outcome.Finished)
        outcome.RecentDrawn = CountRecentFiles(drawn, recent);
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
