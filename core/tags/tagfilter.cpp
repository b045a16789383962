// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagfilter.h"

#include <algorithm>

// Checks a file against one filter condition after another, rejecting it at the first it fails;
// the filtered list and the totals both rest on this check, so for the same arguments they agree.
bool PassesTagFilter(const TTagFilter &filter, const TTagTable *tags, TFileId file) {
    if (!filter.IsActive())
        return true;
    if (tags == nullptr || !tags->IsRead(file))
        return false;
    const QStringView genre = tags->Genre(file);
    if (!filter.GenreContains.isEmpty() &&
        !genre.contains(filter.GenreContains, Qt::CaseInsensitive))
        return false;
    // A file with an empty genre passes here, as it contains no excluded text.
    if (!filter.GenreNotContains.isEmpty() &&
        genre.contains(filter.GenreNotContains, Qt::CaseInsensitive))
        return false;
    const int year = tags->Year(file);
    // Year 0 counts as no year: without this check, a filter with only YearTo 1990 would let it
    // pass, since 0 is not above 1990.
    if ((filter.YearFrom > 0 || filter.YearTo > 0) && year == 0)
        return false;
    if (filter.YearFrom > 0 && year < filter.YearFrom)
        return false;
    if (filter.YearTo > 0 && year > filter.YearTo)
        return false;
    // Compared in milliseconds, so for a minimum of 180 a file of 179999 ms fails and one of
    // 180000 passes.
    if (filter.MinLengthSeconds > 0 &&
        tags->LengthMs(file) < static_cast<qint64>(filter.MinLengthSeconds) * 1000)
        return false;
    return tags->Rating(file) >= filter.MinRating;
}

TFileList FilesPassingFilter(const TFileList &list, const TTagTable *tags,
                             const TTagFilter &filter) {
    if (!filter.IsActive())
        return list;
    TFileList passing(list.Store());
    for (const TFileId file : list.Ids()) {
        if (PassesTagFilter(filter, tags, file))
            passing.Append(file);
    }
    return passing;
}

TFilterTotals CountPassingFiles(const TFileList &list, const TTagTable *tags,
                                const TTagFilter &filter) {
    TFilterTotals totals;
    // The loop takes sizes from the store, so a list without one gives zero totals.
    if (list.Store() == nullptr)
        return totals;
    for (const TFileId file : list.Ids()) {
        if (PassesTagFilter(filter, tags, file)) {
            ++totals.Files;
            totals.Bytes += list.Store()->BytesOf(file);
        }
    }
    return totals;
}
