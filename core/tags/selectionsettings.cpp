// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/selectionsettings.h"

#include "core/settings/profile.h"
#include "core/tags/tagrecord.h"

namespace {
namespace Ini {
// Carries a tag filter between TTagFilter and the Selection section of a profile, and tells
// whether the filter asks for anything. Both directions use the same keys. Empty text and 0 mean
// "no condition" throughout, so reading falls back to them for absent keys and for numbers out of
// range.
const QString Selection = QStringLiteral("Selection");
const QString GenreContains = QStringLiteral("GenreContains");
const QString GenreNotContains = QStringLiteral("GenreNotContains");
const QString YearFrom = QStringLiteral("YearFrom");
const QString YearTo = QStringLiteral("YearTo");
const QString MinLength = QStringLiteral("MinLength");
const QString MinRating = QStringLiteral("MinRating");
} // namespace Ini
} // namespace

bool TTagFilter::IsActive() const {
    return !GenreContains.isEmpty() || !GenreNotContains.isEmpty() || YearFrom > 0 || YearTo > 0 ||
           MinLengthSeconds > 0 || MinRating > 0;
}

TTagFilter ReadTagFilter(const TProfile &profile) {
    TTagFilter filter;
    // A number outside 0 to highest is dropped, not clamped: YearFrom=12000 becomes 0, no lower
    // bound, where 9999 would shut out nearly every file. A negative number becomes 0 too.
    const auto number = [&](const QString &key, int highest) {
        const int value = profile.ReadInteger(Ini::Selection, key, 0);
        return value < 0 || value > highest ? 0 : value;
    };
    filter.GenreContains = profile.ReadString(Ini::Selection, Ini::GenreContains, QString());
    filter.GenreNotContains = profile.ReadString(Ini::Selection, Ini::GenreNotContains, QString());
    filter.YearFrom = number(Ini::YearFrom, 9999);
    filter.YearTo = number(Ini::YearTo, 9999);
    filter.MinLengthSeconds = number(Ini::MinLength, 99999);
    filter.MinRating = number(Ini::MinRating, MaxRatingStars);
    return filter;
}

void WriteTagFilter(TProfile &profile, const TTagFilter &filter) {
    // A file of someone who never set a condition stays as it was.
    if (!filter.IsActive() && profile.Keys(Ini::Selection).isEmpty())
        return;
    // Defaults are written as well: when a filter is cleared, empty text and 0 must replace the
    // old conditions, or they would come back at the next read.
    profile.WriteString(Ini::Selection, Ini::GenreContains, filter.GenreContains);
    profile.WriteString(Ini::Selection, Ini::GenreNotContains, filter.GenreNotContains);
    profile.WriteInteger(Ini::Selection, Ini::YearFrom, filter.YearFrom);
    profile.WriteInteger(Ini::Selection, Ini::YearTo, filter.YearTo);
    profile.WriteInteger(Ini::Selection, Ini::MinLength, filter.MinLengthSeconds);
    profile.WriteInteger(Ini::Selection, Ini::MinRating, filter.MinRating);
}
