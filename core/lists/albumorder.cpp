// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/albumorder.h"

#include "core/lists/nameorder.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

qint64 SaturatingSum(qint64 a, qint64 b) {
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

// What a file takes of the draw's room, as DrawCopyList counts it; least: at most that, without
// reading the file (see TDrawBytes).
qint64 ChargeOf(const TFileStore &store, const TDrawOptions &options, TFileId file, bool least) {
    const qint64 bytes = !options.Bytes ? store.BytesOf(file)
                         : least        ? options.Bytes->LeastBytesOf(file)
                                        : options.Bytes->BytesOf(file);
    return DrawChargeOf(bytes, options.BytesPerNameUnit != 0 ? store.NameOf(file).size() : 0,
                        options);
}

// What the cap per artist and the songs once look at in a file; empty texts for a file whose
// tags were not read, which neither of them holds back.
struct TSongOf {
    QString Artist; // folded
    QString Song;   // SongKey
};

TSongOf SongOf(const TTagTable &tags, TFileId file, bool songOnce) {
    TSongOf song;
    if (!tags.IsRead(file))
        return song;
    const QStringView artist = ArtistOf(tags, file);
    song.Artist = artist.toString().toCaseFolded();
    if (songOnce)
        song.Song = SongKey(artist, tags.Title(file));
    return song;
}

// The songs taken so far: how many of each artist, and which songs.
class TTakenSongs {
public:
    TTakenSongs(int perArtist, bool songOnce)
        : m_perArtist(perArtist)
        , m_songOnce(songOnce) {}

    // Whether these songs may all join those taken: no artist goes beyond the cap, no song
    // was taken before.
    bool Admits(const std::vector<TSongOf> &songs) const {
        QHash<QString, int> added;
        for (const TSongOf &song : songs) {
            if (m_songOnce && !song.Song.isEmpty() && m_songs.contains(song.Song))
                return false;
            if (m_perArtist > 0 && !song.Artist.isEmpty() &&
                m_byArtist.value(song.Artist) + ++added[song.Artist] > m_perArtist)
                return false;
        }
        return true;
    }

    void Take(const std::vector<TSongOf> &songs) {
        for (const TSongOf &song : songs) {
            if (m_perArtist > 0 && !song.Artist.isEmpty())
                ++m_byArtist[song.Artist];
            if (m_songOnce && !song.Song.isEmpty())
                m_songs.insert(song.Song);
        }
    }

private:
    int m_perArtist;
    bool m_songOnce;
    QHash<QString, int> m_byArtist;
    QSet<QString> m_songs;
};

} // namespace

QString AlbumKeyOf(const TFileList &fullList, const TTagTable &tags, int at) {
    const TFileId file = fullList.Id(at);
    const QString folder = QString::number(fullList.Store()->FolderOf(file));
    // Characters that no tag holds keep the three kinds of keys apart.
    if (tags.IsRead(file) && !tags.Album(file).isEmpty()) {
        const QString album = tags.Album(file).toString().toCaseFolded();
        const QStringView albumArtist = tags.AlbumArtist(file);
        if (!albumArtist.isEmpty())
            return albumArtist.toString().toCaseFolded() + u'\u0001' + album;
        return u'\u0002' + folder + u'\u0001' + album;
    }
    return u'\u0003' + folder;
}

std::vector<qint32> WholeAlbumOrder(const TFileList &fullList, const TTagTable &tags,
                                    const TTagDrawOptions &tagOptions,
                                    const std::vector<qint32> &order, qint64 room,
                                    const TDrawOptions &options) {
    std::vector<qint32> taken;
    if (order.empty() || !fullList.Store())
        return taken;
    const TFileStore &store = *fullList.Store();
    const size_t count = order.size();

    // The albums in the order their first files come, and the rows of each side by side.
    QHash<QString, qint32> albumIndex;
    std::vector<qint32> albumOf(count);
    std::vector<qint32> albumSize;
    for (size_t i = 0; i < count; ++i) {
        const QString key = AlbumKeyOf(fullList, tags, order[i] - 1);
        auto found = albumIndex.constFind(key);
        if (found == albumIndex.cend()) {
            found = albumIndex.insert(key, static_cast<qint32>(albumSize.size()));
            albumSize.push_back(0);
        }
        albumOf[i] = *found;
        ++albumSize[static_cast<size_t>(*found)];
    }
    const size_t albums = albumSize.size();
    std::vector<size_t> firstOf(albums + 1, 0);
    for (size_t a = 0; a < albums; ++a)
        firstOf[a + 1] = firstOf[a] + static_cast<size_t>(albumSize[a]);
    std::vector<qint32> byAlbum(count);
    {
        std::vector<size_t> placed(firstOf.begin(), firstOf.end() - 1);
        for (size_t i = 0; i < count; ++i)
            byAlbum[placed[static_cast<size_t>(albumOf[i])]++] = order[i];
    }

    // Each album in track order: disc, then track, then name.
    const TNameOrder names;
    const auto fileOf = [&](qint32 row) { return fullList.Id(row - 1); };
    for (size_t a = 0; a < albums; ++a) {
        const auto first = byAlbum.begin() + static_cast<std::ptrdiff_t>(firstOf[a]);
        const auto last = byAlbum.begin() + static_cast<std::ptrdiff_t>(firstOf[a + 1]);
        if (last - first < 2)
            continue;
        names.Sort(first, last, [&](qint32 row) { return store.NameOf(fileOf(row)).toString(); });
        const auto numbers = [&](qint32 row) {
            const TFileId file = fileOf(row);
            return tags.IsRead(file) ? std::pair(tags.Disc(file), tags.Track(file))
                                     : std::pair(0, 0);
        };
        std::stable_sort(first, last, [&](qint32 x, qint32 y) { return numbers(x) < numbers(y); });
    }

    TTakenSongs songs(tagOptions.PerArtist, tagOptions.SongOnce);
    std::vector<bool> albumTaken(albums, false);
    std::vector<TSongOf> albumSongs;
    taken.reserve(count);
    const auto albumCharge = [&](size_t a, bool least) {
        qint64 charge = 0;
        for (size_t at = firstOf[a]; at < firstOf[a + 1]; ++at)
            charge = SaturatingSum(charge, ChargeOf(store, options, fileOf(byAlbum[at]), least));
        return charge;
    };
    for (size_t a = 0; a < albums; ++a) {
        // An album that does not fit by what its files take at least is not read.
        const qint64 charge = options.Bytes && albumCharge(a, true) > room
                                  ? std::numeric_limits<qint64>::max()
                                  : albumCharge(a, false);
        if (charge > room) {
            if (!options.Fill)
                return taken; // the first album that does not fit ends the draw
            continue;
        }
        albumSongs.clear();
        for (size_t at = firstOf[a]; at < firstOf[a + 1]; ++at)
            albumSongs.push_back(SongOf(tags, fileOf(byAlbum[at]), tagOptions.SongOnce));
        if (!songs.Admits(albumSongs))
            continue;
        songs.Take(albumSongs);
        room -= charge;
        albumTaken[a] = true;
        taken.insert(taken.end(), byAlbum.begin() + static_cast<std::ptrdiff_t>(firstOf[a]),
                     byAlbum.begin() + static_cast<std::ptrdiff_t>(firstOf[a + 1]));
    }
    if (!options.Fill)
        return taken;

    // The room left after the last whole album: single files of the albums not taken.
    std::vector<TSongOf> single(1);
    for (size_t i = 0; i < count; ++i) {
        if (albumTaken[static_cast<size_t>(albumOf[i])])
            continue;
        const TFileId file = fileOf(order[i]);
        if (options.Bytes && ChargeOf(store, options, file, true) > room)
            continue;
        const qint64 charge = ChargeOf(store, options, file, false);
        if (charge > room)
            continue;
        single.front() = SongOf(tags, file, tagOptions.SongOnce);
        if (!songs.Admits(single))
            continue;
        songs.Take(single);
        room -= charge;
        taken.push_back(order[i]);
    }
    return taken;
}
