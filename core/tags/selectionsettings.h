// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/tagorder.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

class TProfile;

// "Отбор": which files of the full list the draw takes, by their tags. A condition left at its
// default takes every file; a file that lacks what a condition asks about (no genre, no year,
// no length, no rating) does not pass it.
struct TTagFilter {
    QString GenreContains;    // the genre holds this text, letter case aside
    QString GenreNotContains; // the genre does not hold this text (a file without genre passes)
    int YearFrom = 0;         // 0: no lower bound
    int YearTo = 0;           // 0: no upper bound
    int MinLengthSeconds = 0; // 0: any length
    int MinRating = 0;        // stars; 0: rated or not

    // Whether any condition is set: only then are the tags needed.
    bool IsActive() const;

    friend bool operator==(const TTagFilter &, const TTagFilter &) = default;
};

// The filter in the settings file: section "Selection", its own keys; a missing or malformed key
// reads as the condition's default. Nothing is written for a filter that is not active into a
// file without the section.
TTagFilter ReadTagFilter(const TProfile &profile);
void WriteTagFilter(TProfile &profile, const TTagFilter &filter);

// The draw's tag options in the same section (the songs once are not kept: the draw turns
// them on whenever it looks at the tags). A key is written once it is set: a file of someone
// who never turned an option on stays as it was.
TTagDrawOptions ReadTagDrawOptions(const TProfile &profile);
void WriteTagDrawOptions(TProfile &profile, const TTagDrawOptions &options);

// The weights of the ratings as the user writes them: six whole numbers from 0 to
// MaxRatingWeight, from 5 stars down to unrated, joined by ":" ("20:18:15:13:11:10"), not all 0.
// Nothing for another text. The array is by stars, unrated first.
std::optional<std::array<int, 6>> ParseRatingWeights(QStringView text);
QString RatingWeightsText(const std::array<int, 6> &weights);
