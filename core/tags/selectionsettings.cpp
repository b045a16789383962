// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/selectionsettings.h"

#include "core/settings/profile.h"
#include "core/tags/tagrecord.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace {
namespace Ini {
const QString Selection = QStringLiteral("Selection");
const QString GenreContains = QStringLiteral("GenreContains");
const QString GenreNotContains = QStringLiteral("GenreNotContains");
const QString YearFrom = QStringLiteral("YearFrom");
const QString YearTo = QStringLiteral("YearTo");
const QString MinLength = QStringLiteral("MinLength");
const QString MinRating = QStringLiteral("MinRating");
const QString PerArtist = QStringLiteral("PerArtist");
const QString BalanceByArtist = QStringLiteral("BalanceByArtist");
const QString PreferRated = QStringLiteral("PreferRated");
const QString RatingWeights = QStringLiteral("RatingWeights");
const QString Albums = QStringLiteral("Albums");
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

TTagDrawOptions ReadTagDrawOptions(const TProfile &profile) {
    TTagDrawOptions options;
    const int perArtist = profile.ReadInteger(Ini::Selection, Ini::PerArtist, 0);
    options.PerArtist = perArtist < 0 || perArtist > 99999 ? 0 : perArtist;
    options.BalanceByArtist = profile.ReadBool(Ini::Selection, Ini::BalanceByArtist, false);
    options.PreferRated = profile.ReadBool(Ini::Selection, Ini::PreferRated, false);
    options.RatingWeights =
        ParseRatingWeights(profile.ReadString(Ini::Selection, Ini::RatingWeights, QString()))
            .value_or(DefaultRatingWeights);
    options.Albums = profile.ReadBool(Ini::Selection, Ini::Albums, false);
    return options;
}

void WriteTagDrawOptions(TProfile &profile, const TTagDrawOptions &options) {
    if ((options.PerArtist > 0 || options.BalanceByArtist || options.PreferRated) ||
        profile.HasKey(Ini::Selection, Ini::PerArtist)) {
        profile.WriteInteger(Ini::Selection, Ini::PerArtist, options.PerArtist);
        profile.WriteBool(Ini::Selection, Ini::BalanceByArtist, options.BalanceByArtist);
        profile.WriteBool(Ini::Selection, Ini::PreferRated, options.PreferRated);
    }
    if (options.RatingWeights != DefaultRatingWeights ||
        profile.HasKey(Ini::Selection, Ini::RatingWeights))
        profile.WriteString(Ini::Selection, Ini::RatingWeights,
                            RatingWeightsText(options.RatingWeights));
    if (options.Albums || profile.HasKey(Ini::Selection, Ini::Albums))
        profile.WriteBool(Ini::Selection, Ini::Albums, options.Albums);
}

std::optional<std::array<int, 6>> ParseRatingWeights(QStringView text) {
    const QList<QStringView> parts = text.trimmed().split(u':');
    if (parts.size() != 6)
        return std::nullopt;
    std::array<int, 6> weights{};
    bool any = false;
    for (qsizetype at = 0; at < 6; ++at) {
        const QStringView part = parts[at].trimmed();
        if (part.isEmpty() || part.size() > 4 ||
            !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        const int weight = part.toInt();
        if (weight > MaxRatingWeight)
            return std::nullopt;
        // The text begins with 5 stars, the array with no rating.
        weights[static_cast<size_t>(5 - at)] = weight;
        any = any || weight > 0;
    }
    if (!any)
        return std::nullopt;
    return weights;
}

QString RatingWeightsText(const std::array<int, 6> &weights) {
    QStringList parts;
    for (size_t stars = 6; stars-- > 0;)
        parts << QString::number(weights[stars]);
    return parts.join(u':');
}
