// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagtable.h"

#include <algorithm>
#include <limits>

namespace {

template <typename T>
T Clamped(qint64 value) {
    return static_cast<T>(std::clamp<qint64>(value, 0, std::numeric_limits<T>::max()));
}

} // namespace

TTagTable::TTagTable(qsizetype fileCount)
    : m_rows(static_cast<size_t>(fileCount)) {}

TTagTable::TTextIndex TTagTable::TextIndex(const QString &text, TTextIndex &last) {
    if (text.isEmpty())
        return 0;
    if (m_texts[last] == text)
        return last;
    const auto found = m_textIndex.constFind(text);
    if (found != m_textIndex.cend())
        return last = *found;
    const auto index = static_cast<TTextIndex>(m_texts.size());
    m_texts.push_back(text);
    m_textIndex.insert(text, index);
    return last = index;
}

void TTagTable::Set(TFileId file, const TTagRecord &record) {
    TRow &row = m_rows[file];
    if (!row.Read)
        ++m_readCount;
    row.Artist = TextIndex(record.Artist, m_last[0]);
    row.AlbumArtist = TextIndex(record.AlbumArtist, m_last[1]);
    row.Album = TextIndex(record.Album, m_last[2]);
    // A title is mostly a file's own: looking it up would only cost time.
    if (record.Title.isEmpty()) {
        row.Title = 0;
    } else if (m_texts[m_last[3]] == record.Title) {
        row.Title = m_last[3];
    } else {
        row.Title = m_last[3] = static_cast<TTextIndex>(m_texts.size());
        m_texts.push_back(record.Title);
    }
    row.Genre = TextIndex(record.Genre, m_last[4]);
    row.LengthMs = Clamped<quint32>(record.LengthMs);
    row.Year = Clamped<quint16>(record.Year);
    row.Track = Clamped<quint16>(record.Track);
    row.Disc = Clamped<quint8>(record.Disc);
    row.Rating = Clamped<quint8>(std::min(record.Rating, MaxRatingStars));
    row.Read = true;
}

TTagRecord TTagTable::Record(TFileId file) const {
    TTagRecord record;
    record.Artist = Artist(file);
    record.AlbumArtist = AlbumArtist(file);
    record.Album = Album(file);
    record.Title = Title(file);
    record.Genre = Genre(file);
    record.Track = Track(file);
    record.Disc = Disc(file);
    record.Year = Year(file);
    record.LengthMs = LengthMs(file);
    record.Rating = Rating(file);
    return record;
}
