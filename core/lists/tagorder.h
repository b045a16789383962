// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/tags/tagtable.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <vector>

// The weights of the ratings unless the user sets others: unrated, then 1 to 5 stars.
constexpr std::array<int, 6> DefaultRatingWeights{10, 11, 13, 15, 18, 20};
// The highest weight of a rating: the draw's sums stay within its numbers for millions of files.
constexpr int MaxRatingWeight = 1000;

// The options of the draw that look at the files' tags.
struct TTagDrawOptions {
    // At most this many files of one artist in a draw; 0: no cap.
    int PerArtist = 0;
    // "Поровну" gives each artist, not each folder, the same chance (files without an artist
    // count by their folder).
    bool BalanceByArtist = false;
    // The same song (artist and title alike, see SongKey) is drawn once.
    bool SongOnce = false;
    // Files of more stars come earlier: each file's chance at each step is in proportion to
    // the weight of its rating, RatingWeights[stars] (0: unrated).
    bool PreferRated = false;
    std::array<int, 6> RatingWeights = DefaultRatingWeights;
    // The draw takes whole albums in track order (see WholeAlbumOrder).
    bool Albums = false;

    // Whether any of them is on: only then are the tags needed.
    bool IsActive() const {
        return PerArtist > 0 || BalanceByArtist || SongOnce || PreferRated || Albums;
    }

    friend bool operator==(const TTagDrawOptions &, const TTagDrawOptions &) = default;
};

// What tells two songs apart: the artist and the title, lower case, with only their letters
// and digits; empty for a file without a title.
QString SongKey(QStringView artist, QStringView title);

// The artist a file counts under: its artist, else its album artist; empty when it has none.
QStringView ArtistOf(const TTagTable &tags, TFileId file);

// Reshapes a draw order (rows of the full list from 1, as BuildDrawOrder makes them) by the
// tag options, with the program's generator as it stands: the rating weights within each
// artist when balancing by artist (else over all rows), the balance by artist, then the cap per
// artist and the songs once, which leave out rows. Linear in the number of rows. The order of
// rows whose tags were not read stays as it is; such rows are never left out.
std::vector<qint32> ApplyTagDrawOrder(const TFileList &fullList, const TTagTable &tags,
                                      const TTagDrawOptions &options, std::vector<qint32> order);
