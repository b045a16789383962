// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagtable.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

template <typename T>
T Clamped(qint64 value) {
    return static_cast<T>(std::clamp<qint64>(value, 0, std::numeric_limits<T>::max()));
}

} // namespace

TTagTable::TTagTable(qsizetype fileCount)
    : m_rows(static_cast<size_t>(fileCount)) {}

TTagTable::TTextIndex TTagTable::TTexts::Shared(const QString &text, TTextIndex &last) {
    if (text.isEmpty())
        return 0;
    if (m_texts[last] == text)
        return last;
    const auto found = m_index.constFind(text);
    if (found != m_index.cend())
        return last = *found;
    const auto index = static_cast<TTextIndex>(m_texts.size());
    m_texts.push_back(text);
    m_shared.push_back(true);
    m_index.insert(text, index);
    return last = index;
}

TTagTable::TTextIndex TTagTable::TTexts::Title(const QString &text) {
    // A title is mostly a file's own: looking it up would only cost time.
    TTextIndex &last = m_last[3];
    if (text.isEmpty())
        return 0;
    if (m_texts[last] == text)
        return last;
    last = static_cast<TTextIndex>(m_texts.size());
    m_texts.push_back(text);
    m_shared.push_back(false);
    return last;
}

TTagTable::TTextIndex TTagTable::TTexts::Append(TTexts &other) {
    const auto offset = static_cast<TTextIndex>(m_texts.size() - 1);
    for (size_t at = 1; at < other.m_texts.size(); ++at) {
        if (other.m_shared[at] && !m_index.contains(other.m_texts[at]))
            m_index.insert(other.m_texts[at], static_cast<TTextIndex>(offset + at));
    }
    m_texts.insert(m_texts.end(), std::make_move_iterator(other.m_texts.begin() + 1),
                   std::make_move_iterator(other.m_texts.end()));
    m_shared.insert(m_shared.end(), other.m_shared.begin() + 1, other.m_shared.end());
    other = TTexts();
    return offset;
}

TTagTable::TRow TTagTable::TTexts::RowOf(const TTagRecord &record) {
    TRow row;
    row.Artist = Shared(record.Artist, m_last[0]);
    row.AlbumArtist = Shared(record.AlbumArtist, m_last[1]);
    row.Album = Shared(record.Album, m_last[2]);
    row.Title = Title(record.Title);
    row.Genre = Shared(record.Genre, m_last[4]);
    row.LengthMs = Clamped<quint32>(record.LengthMs);
    row.Year = Clamped<quint16>(record.Year);
    row.Track = Clamped<quint16>(record.Track);
    row.Disc = Clamped<quint8>(record.Disc);
    row.Rating = Clamped<quint8>(std::min(record.Rating, MaxRatingStars));
    row.Read = true;
    return row;
}

void TTagTable::Put(TFileId file, const TRow &row) {
    TRow &kept = m_rows[file];
    if (!kept.Read)
        ++m_readCount;
    kept = row;
}

void TTagTable::Set(TFileId file, const TTagRecord &record) {
    Put(file, m_texts.RowOf(record));
}

TTagTable::TPart::TPart()
    : m_texts(std::make_unique<TTexts>()) {}
TTagTable::TPart::~TPart() = default;
TTagTable::TPart::TPart(TPart &&) noexcept = default;
TTagTable::TPart &TTagTable::TPart::operator=(TPart &&) noexcept = default;

void TTagTable::TPart::Set(TFileId file, const TTagRecord &record) {
    m_rows.emplace_back(file, m_texts->RowOf(record));
}

void TTagTable::Merge(TPart &part) {
    // The part's texts are taken over as they are, not looked up one by one: its rows' numbers
    // move on by the texts kept before.
    const TTextIndex offset = m_texts.Append(*part.m_texts);
    const auto here = [offset](TTextIndex index) { return index == 0 ? 0 : index + offset; };
    for (auto &[file, row] : part.m_rows) {
        row.Artist = here(row.Artist);
        row.AlbumArtist = here(row.AlbumArtist);
        row.Album = here(row.Album);
        row.Title = here(row.Title);
        row.Genre = here(row.Genre);
        Put(file, row);
    }
    part = TPart();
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
