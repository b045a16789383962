// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagrecord.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

// Turns the ratings of several tag formats into 0 to 5 stars, and a record of UTF-8 views into one
// that owns its texts. Each rating function first answers 0 for what lies outside its scale, so
// the clamps after that only lift a tiny rating to one star. Both text scales share one number
// parser, and a Vorbis value above 5 goes on to the percentage steps.
int StarsFromPopularimeter(int rating) {
    if (rating <= 0 || rating > 255)
        return 0;
    if (rating < 64)
        return 1;
    if (rating < 128)
        return 2;
    if (rating < 196)
        return 3;
    if (rating < 255)
        return 4;
    return 5;
}

namespace {

// A number as tag writers put it: with a "." whatever their locale.
std::optional<double> NumberOf(QStringView text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // "nan" parses as a number too, and would pass the range checks of the callers, as its
    // comparisons are false.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

int StarsFromFmpsRating(QStringView text) {
    const std::optional<double> value = NumberOf(text);
    if (!value || *value <= 0.0 || *value > 1.0)
        return 0;
    // Any rating above nothing is at least one star.
    return std::clamp(static_cast<int>(std::lround(*value * MaxRatingStars)), 1, MaxRatingStars);
}

int StarsFromVorbisRating(QStringView text) {
    const std::optional<double> value = NumberOf(text);
    if (!value || *value <= 0.0 || *value > 100.0)
        return 0;
    if (*value <= MaxRatingStars)
        return std::clamp(static_cast<int>(std::lround(*value)), 1, MaxRatingStars);
    // 6 is a percentage here: (6 + 10) / 20 is 0, lifted to one star.
    return StarsFromPercent(static_cast<int>(std::lround(*value)));
}

int StarsFromPercent(int percent) {
    if (percent <= 0 || percent > 100)
        return 0;
    // Rounds to the nearest star: 29 gives 39 / 20 = 1, 30 gives 2.
    return std::clamp((percent + 10) / 20, 1, MaxRatingStars);
}

TTagRecord TTagRecordUtf8::Decoded() const {
    TTagRecord record;
    record.Artist = QString::fromUtf8(Artist);
    record.AlbumArtist = QString::fromUtf8(AlbumArtist);
    record.Album = QString::fromUtf8(Album);
    record.Title = QString::fromUtf8(Title);
    record.Genre = QString::fromUtf8(Genre);
    record.Track = Track;
    record.Disc = Disc;
    record.Year = Year;
    record.LengthMs = LengthMs;
    record.Rating = Rating;
    return record;
}
