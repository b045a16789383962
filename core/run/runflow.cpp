// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/runflow.h"

#include "core/lists/albumorder.h"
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

namespace {

// Probes the files that a draw by estimates will most likely take, those at the head of its
// order until they would fill the room by the least they may take, and a tenth more (no more
// than a draw takes in practice, when the lengths are not known). False when the user
// cancelled.
bool ProbeFirstFiles(const TConvertEstimates &estimates, const TFileList &fullList,
                     const std::vector<qint32> &order, const QString &limitText,
                     const TDrawOptions &counting, const TProgressFunction &progress) {
    if (order.empty())
        return true;
    const qint64 room = DrawRoomBytes(limitText, counting);
    const qint64 enough = room + room / 10;
    std::vector<TFileId> first;
    qint64 taken = 0;
    constexpr size_t MostFiles = 10'000;
    for (const qint32 row : order) {
        if (taken > enough || first.size() == MostFiles)
            break;
        const TFileId file = fullList.Id(row - 1);
        first.push_back(file);
        taken += std::max<qint64>(estimates.LeastBytesOf(file), 1);
    }
    const QString operationText = DrawOperationText();
    return estimates.ProbeAhead(first,
                                [&] { return progress(ProgressStart(), operationText, 0, 0, 0); });
}

} // namespace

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
    const TTagTable none(plan.Tags || !fullList.Store() ? 0 : fullList.Store()->FileCount());
    const TTagTable &tags = plan.Tags ? *plan.Tags : none;
    if (plan.Music.IsActive()) {
        TTagDrawOptions ordering = plan.Music;
        // The albums' cap and songs once look at whole albums, below.
        if (plan.Music.Albums) {
            ordering.PerArtist = 0;
            ordering.SongOnce = false;
        }
        order = ApplyTagDrawOrder(fullList, tags, ordering, std::move(order));
    }
    TDrawOptions counting = options;
    TDrawOutcome outcome;
    if (plan.Convert.IsActive() && !counting.Bytes && fullList.Store()) {
        const auto estimates =
            std::make_shared<TConvertEstimates>(plan.Convert, fullList.Store(), plan.Tags);
        counting.Bytes = estimates;
        // The files the draw takes first are looked at on all cores beforehand.
        if (!ProbeFirstFiles(*estimates, fullList, order, plan.LimitText, counting, progress)) {
            drawn = TFileList(fullList.Store());
            outcome.Finished = false;
            return outcome;
        }
    }
    // The albums come where their first files come, each whole, as the draw counts them.
    if (plan.Music.Albums)
        order = WholeAlbumOrder(fullList, tags, plan.Music, order,
                                DrawRoomBytes(plan.LimitText, counting), counting);
    outcome.Finished = DrawCopyList(fullList, drawn, plan.LimitText, order, progress, counting);
    if (outcome.Finished)
        outcome.RecentDrawn = CountRecentFiles(drawn, recent);
    if (counting.Bytes) {
        for (const TFileId file : drawn.Ids())
            outcome.EstimatedBytes += counting.Bytes->BytesOf(file);
        if (outcome.Finished)
            outcome.Room = ConvertRoomOf(fullList, order, plan.LimitText, counting);
    } else {
        outcome.EstimatedBytes = drawn.TotalBytes();
    }
    if (outcome.Finished && drawn.IsEmpty() && counting.LimitBytes && !fullList.IsEmpty() &&
        !AnyFileFits(fullList, counting))
        outcome.NoFileFits = counting.LimitBytes;
    return outcome;
}

std::optional<QString> RecordWrittenFiles(const QString &historyFile, const QStringList &written,
                                          bool freshPicks) {
    try {
        RecordRun(historyFile, written);
    } catch (const EWriteError &error) {
        // Without fresh picks the failure is dropped and the result is the same as after a
        // success.
        if (freshPicks)
            return error.Message();
    }
    return std::nullopt;
}
