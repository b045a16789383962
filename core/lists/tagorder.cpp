// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/tagorder.h"

#include "core/lists/randomlist.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// Orders rows so that at each step a row is taken with a chance in proportion to its rating's
// weight: a rating is chosen by weight × rows left of it, then the next of its rows, which
// keep the random order they came in.
void WeightByRating(const TFileList &fullList, const TTagTable &tags,
                    const std::array<int, 6> &weights, qint32 *rows, qint32 count) {
    std::array<std::vector<qint32>, 6> byRating;
    for (qint32 i = 0; i < count; ++i) {
        const TFileId file = fullList.Id(rows[i] - 1);
        const int stars = tags.IsRead(file) ? std::clamp(tags.Rating(file), 0, 5) : 0;
        byRating[static_cast<size_t>(stars)].push_back(rows[i]);
    }
    std::array<size_t, 6> taken{};
    for (qint32 i = 0; i < count; ++i) {
        qint64 total = 0;
        for (size_t stars = 0; stars < 6; ++stars)
            total += static_cast<qint64>(std::max(weights[stars], 0)) *
                     static_cast<qint64>(byRating[stars].size() - taken[stars]);
        size_t chosen = 0;
        if (total <= 0 || total > std::numeric_limits<qint32>::max()) {
            // No weight left (or too much to draw in one number): the first rating with rows.
            while (taken[chosen] == byRating[chosen].size())
                ++chosen;
        } else {
            qint64 pick = RandomBelow(static_cast<qint32>(total));
            for (chosen = 0; chosen < 6; ++chosen) {
                pick -= static_cast<qint64>(std::max(weights[chosen], 0)) *
                        static_cast<qint64>(byRating[chosen].size() - taken[chosen]);
                if (pick < 0)
                    break;
            }
        }
        rows[i] = byRating[chosen][taken[chosen]++];
    }
}

// The group of each row for the balance by artist: its artist, or its folder without one.
QString ArtistGroupOf(const TFileList &fullList, const TTagTable &tags, qint32 row) {
    const TFileId file = fullList.Id(row - 1);
    if (tags.IsRead(file)) {
        const QStringView artist = ArtistOf(tags, file);
        if (!artist.isEmpty())
            return artist.toString().toCaseFolded();
    }
    // A character no artist's name holds keeps folders apart from artists.
    return QChar(u'\u0001') + QString::number(fullList.Store()->FolderOf(file));
}

} // namespace

QString SongKey(QStringView artist, QStringView title) {
    if (title.trimmed().isEmpty())
        return {};
    QString key;
    key.reserve(artist.size() + title.size() + 1);
    for (const QStringView part : {artist, title}) {
        for (const QChar c : part) {
            if (c.isLetterOrNumber())
                key += c.toCaseFolded();
        }
        key += u'\u0001';
    }
    return key;
}

QStringView ArtistOf(const TTagTable &tags, TFileId file) {
    const QStringView artist = tags.Artist(file);
    return artist.isEmpty() ? tags.AlbumArtist(file) : artist;
}

std::vector<qint32> ApplyTagDrawOrder(const TFileList &fullList, const TTagTable &tags,
                                      const TTagDrawOptions &options, std::vector<qint32> order) {
    const qint32 count = static_cast<qint32>(order.size());
    if (!options.IsActive() || count == 0)
        return order;

    if (options.BalanceByArtist) {
        // The rows of each artist side by side, in the order they came.
        QHash<QString, qint32> groupIndex;
        std::vector<qint32> groupOfRow(static_cast<size_t>(count));
        std::vector<qint32> groupSize;
        for (qint32 i = 0; i < count; ++i) {
            const QString key = ArtistGroupOf(fullList, tags, order[static_cast<size_t>(i)]);
            auto found = groupIndex.constFind(key);
            if (found == groupIndex.cend()) {
                found = groupIndex.insert(key, static_cast<qint32>(groupSize.size()));
                groupSize.push_back(0);
            }
            const qint32 group = *found;
            groupOfRow[static_cast<size_t>(i)] = group;
            ++groupSize[static_cast<size_t>(group)];
        }
        const size_t groups = groupSize.size();
        std::vector<qint32> firstOf(groups);
        qint32 offset = 0;
        for (size_t g = 0; g < groups; ++g) {
            firstOf[g] = offset;
            offset += groupSize[g];
        }
        std::vector<qint32> byGroup(static_cast<size_t>(count));
        std::vector<qint32> placed(groups, 0);
        for (qint32 i = 0; i < count; ++i) {
            const size_t g = static_cast<size_t>(groupOfRow[static_cast<size_t>(i)]);
            byGroup[static_cast<size_t>(firstOf[g] + placed[g]++)] = order[static_cast<size_t>(i)];
        }
        if (options.PreferRated) {
            for (size_t g = 0; g < groups; ++g)
                WeightByRating(fullList, tags, options.RatingWeights, byGroup.data() + firstOf[g],
                               groupSize[g]);
        }
        // Again and again one artist with rows left, each with the same chance, then its next
        // row.
        std::vector<qint32> open(groups);
        for (size_t g = 0; g < groups; ++g)
            open[g] = static_cast<qint32>(g);
        std::vector<qint32> next(groups, 0);
        for (qint32 i = 0; i < count; ++i) {
            const qint32 pick = RandomBelow(static_cast<qint32>(open.size()));
            const size_t g = static_cast<size_t>(open[static_cast<size_t>(pick)]);
            order[static_cast<size_t>(i)] = byGroup[static_cast<size_t>(firstOf[g] + next[g]++)];
            if (next[g] == groupSize[g]) {
                open[static_cast<size_t>(pick)] = open.back();
                open.pop_back();
            }
        }
    } else if (options.PreferRated) {
        WeightByRating(fullList, tags, options.RatingWeights, order.data(), count);
    }

    if (options.PerArtist <= 0 && !options.SongOnce)
        return order;
    QHash<QString, int> perArtist;
    QSet<QString> songs;
    std::vector<qint32> kept;
    kept.reserve(order.size());
    for (const qint32 row : order) {
        const TFileId file = fullList.Id(row - 1);
        if (tags.IsRead(file)) {
            const QStringView artist = ArtistOf(tags, file);
            if (options.SongOnce) {
                const QString key = SongKey(artist, tags.Title(file));
                if (!key.isEmpty()) {
                    if (songs.contains(key))
                        continue;
                    songs.insert(key);
                }
            }
            if (options.PerArtist > 0 && !artist.isEmpty() &&
                ++perArtist[artist.toString().toCaseFolded()] > options.PerArtist)
                continue;
        }
        kept.push_back(row);
    }
    return kept;
}
