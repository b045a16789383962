// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tags/tagtable.h"

#include <QStringDecoder>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// Keeps the tags of files as small rows of numbers, the characters of their texts lying in blocks
// that are only added to. A record passes through RowOf, which numbers its texts, and the row is
// then stored under its file. A text takes its number from the last one of its field, from the
// index or by being added: Room, writing the characters and Keep follow in that order. Parts are
// joined by appending their texts and moving the numbers in their rows on by the offset this
// gives.
template <typename T>
T Clamped(qint64 value) {
    return static_cast<T>(std::clamp<qint64>(value, 0, std::numeric_limits<T>::max()));
}

} // namespace

// A negative number becomes 0 and one too large the largest its field holds: disc 300 is kept as
// 255, where a plain cast would make it 44.
template <typename TRecord>
TTagTable::TRow TTagTable::NumbersOf(const TRecord &record) {
    TRow row;
    row.LengthMs = Clamped<quint32>(record.LengthMs);
    row.Year = Clamped<quint16>(record.Year);
    row.Track = Clamped<quint16>(record.Track);
    row.Disc = Clamped<quint8>(record.Disc);
    row.Rating = Clamped<quint8>(std::min(record.Rating, MaxRatingStars));
    row.Read = true;
    return row;
}

TTagTable::TRow TTagTable::Shifted(TRow row, TTextIndex offset) {
    // With offset 100 text 7 becomes 107; 0 is the empty text of every list and must not move.
    const auto here = [offset](TTextIndex index) { return index == 0 ? 0 : index + offset; };
    row.Artist = here(row.Artist);
    row.AlbumArtist = here(row.AlbumArtist);
    row.Album = here(row.Album);
    row.Title = here(row.Title);
    row.Genre = here(row.Genre);
    return row;
}

TTagTable::TTagTable(qsizetype fileCount)
    : m_rows(static_cast<size_t>(fileCount)) {}

// m_free and m_freeUnits stay null and 0: the two lists share the last block, and if both wrote on
// in its room they would overwrite each other's texts. The views in the copied index hold, as the
// shared blocks do not move.
TTagTable::TTexts::TTexts(const TTexts &other)
    : m_blocks(other.m_blocks)
    , m_texts(other.m_texts)
    , m_index(other.m_index)
    , m_last(other.m_last)
    , m_lastUtf8(other.m_lastUtf8)
    , m_lastFromUtf8(other.m_lastFromUtf8) {}

TTagTable::TTexts &TTagTable::TTexts::operator=(const TTexts &other) {
    if (this != &other)
        *this = TTexts(other);
    return *this;
}

// The other list is left with its empty text as number 0 and no room, so that it can be filled
// again: Text(0) must work in every list.
TTagTable::TTexts::TTexts(TTexts &&other) noexcept
    : m_blocks(std::move(other.m_blocks))
    , m_free(std::exchange(other.m_free, nullptr))
    , m_freeUnits(std::exchange(other.m_freeUnits, 0))
    , m_texts(std::exchange(other.m_texts, {TText{}}))
    , m_index(std::move(other.m_index))
    , m_last(std::exchange(other.m_last, {}))
    , m_lastUtf8(std::move(other.m_lastUtf8))
    , m_lastFromUtf8(std::exchange(other.m_lastFromUtf8, false)) {}

TTagTable::TTexts &TTagTable::TTexts::operator=(TTexts &&other) noexcept {
    if (this != &other) {
        m_blocks = std::move(other.m_blocks);
        m_free = std::exchange(other.m_free, nullptr);
        m_freeUnits = std::exchange(other.m_freeUnits, 0);
        m_texts = std::exchange(other.m_texts, {TText{}});
        m_index = std::move(other.m_index);
        m_last = std::exchange(other.m_last, {});
        m_lastUtf8 = std::move(other.m_lastUtf8);
        m_lastFromUtf8 = std::exchange(other.m_lastFromUtf8, false);
    }
    return *this;
}

// Uses nothing up: calls give the same place until Keep moves m_free on. What is left of a block
// too short for the text is given up.
char16_t *TTagTable::TTexts::Room(qsizetype units) {
    if (units > m_freeUnits) {
        // A text longer than a block gets one of its own size.
        const qsizetype size = std::max(units, BlockUnits);
        m_blocks.push_back(TBlock(new char16_t[static_cast<size_t>(size)]));
        m_free = m_blocks.back().get();
        m_freeUnits = size;
    }
    return m_free;
}

TTagTable::TTextIndex TTagTable::TTexts::Keep(qsizetype units, bool shared) {
    const auto index = static_cast<TTextIndex>(m_texts.size());
    // The entry comes before the index, which reads it back through Text: the key must view the
    // characters in the block, not those of the caller, which may be gone soon.
    m_texts.push_back({m_free, static_cast<quint32>(units), shared});
    if (shared)
        m_index.insert(Text(index), index);
    m_free += units;
    m_freeUnits -= units;
    return index;
}

TTagTable::TTextIndex TTagTable::TTexts::Number(QStringView text, size_t field) {
    constexpr size_t TitleField = 3;
    TTextIndex &last = m_last[field];
    if (text.isEmpty())
        return 0;
    // At the start last is 0, the empty text, which equals no text that gets here. An empty tag
    // leaves last alone, so one file without a genre does not break the run of an album.
    if (Text(last) == text)
        return last;
    // A title is mostly a file's own: looking it up would only cost time.
    const bool shared = field != TitleField;
    if (shared) {
        const auto found = m_index.constFind(text);
        if (found != m_index.cend())
            return last = *found;
    }
    // A text decoded into the room is kept where it lies.
    if (text.utf16() != m_free)
        std::copy(text.utf16(), text.utf16() + text.size(), Room(text.size()));
    // The characters must be in the room by now, as Keep hashes them for the index.
    return last = Keep(text.size(), shared);
}

TTagTable::TTextIndex TTagTable::TTexts::Append(TTexts &other) {
    if (m_texts.size() == 1) {
        // Nothing to put the other's after: its texts are taken as they are, looked up as
        // there.
        *this = std::move(other);
        other = TTexts();
        return 0;
    }
    // With texts 0 to 4 here the offset is 4, so text 1 of the other list becomes 5. Its text 0 is
    // left out.
    const auto offset = static_cast<TTextIndex>(m_texts.size() - 1);
    m_texts.reserve(m_texts.size() + other.m_texts.size() - 1);
    for (size_t at = 1; at < other.m_texts.size(); ++at) {
        TText text = other.m_texts[at];
        if (text.Shared) {
            // This key views a block of the other list, which is taken over below and so outlives
            // that list.
            const QStringView chars(text.Chars, static_cast<qsizetype>(text.Length));
            // A text kept twice is looked up as the first.
            if (m_index.contains(chars))
                text.Shared = false;
            else
                m_index.insert(chars, static_cast<TTextIndex>(offset + at));
        }
        m_texts.push_back(text);
    }
    // m_free still points into an earlier block of this list, which goes on being filled though it
    // is no longer the last.
    m_blocks.insert(m_blocks.end(), std::make_move_iterator(other.m_blocks.begin()),
                    std::make_move_iterator(other.m_blocks.end()));
    other = TTexts();
    return offset;
}

void TTagTable::TTexts::Reserve(qsizetype more) {
    m_texts.reserve(m_texts.size() + static_cast<size_t>(more));
}

TTagTable::TTextIndex TTagTable::TTexts::FromUtf8(QByteArrayView text, size_t field) {
    if (text.isEmpty())
        return 0;
    QByteArray &lastBytes = m_lastUtf8[field];
    if (m_lastFromUtf8 && lastBytes == text)
        return m_last[field];
    // Decoded into the room after the texts, where it stays when it is a new text.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char byte) { return static_cast<uchar>(byte) < 0x80; });
    qsizetype units = text.size();
    char16_t *room = nullptr;
    if (ascii) {
        room = Room(units);
        std::transform(text.begin(), text.end(), room,
                       [](char byte) { return static_cast<char16_t>(byte); });
    } else {
        // As QString::fromUtf8 decodes: a byte order mark first left out, a byte that does not
        // decode replaced.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        room = Room(decoder.requiredSpace(text.size()));
        auto *start = reinterpret_cast<QChar *>(room);
        // The room asked for is an upper bound; only the units written count: the two bytes of "é"
        // give one.
        units = decoder.appendToBuffer(start, text) - start;
    }
    // When the text turns out to be known, m_free has not moved and the next text is written over
    // this one.
    const TTextIndex index = Number(QStringView(room, units), field);
    // Kept in the room the bytes before had: the texts of one file after the other mostly
    // differ little in length.
    lastBytes.resize(text.size());
    std::copy(text.begin(), text.end(), lastBytes.begin());
    return index;
}

TTagTable::TRow TTagTable::TTexts::RowOf(const TTagRecordUtf8 &record) {
    // The other RowOf moves m_last on without the bytes, so bytes from before it could give the
    // number of a different text. Emptied ones match nothing, as an empty tag is answered before
    // the comparison.
    if (!m_lastFromUtf8) {
        for (QByteArray &bytes : m_lastUtf8)
            bytes.resize(0);
        m_lastFromUtf8 = true;
    }
    TRow row = NumbersOf(record);
    row.Artist = FromUtf8(record.Artist, 0);
    row.AlbumArtist = FromUtf8(record.AlbumArtist, 1);
    row.Album = FromUtf8(record.Album, 2);
    row.Title = FromUtf8(record.Title, 3);
    row.Genre = FromUtf8(record.Genre, 4);
    return row;
}

TTagTable::TRow TTagTable::TTexts::RowOf(const TTagRecord &record) {
    m_lastFromUtf8 = false;
    TRow row = NumbersOf(record);
    row.Artist = Number(record.Artist, 0);
    row.AlbumArtist = Number(record.AlbumArtist, 1);
    row.Album = Number(record.Album, 2);
    row.Title = Number(record.Title, 3);
    row.Genre = Number(record.Genre, 4);
    return row;
}

void TTagTable::Put(TFileId file, const TRow &row) {
    // The file number is not checked here: it must be below FileCount().
    TRow &kept = m_rows[file];
    // A file set again is counted once.
    if (!kept.Read)
        ++m_readCount;
    kept = row;
}

void TTagTable::Set(TFileId file, const TTagRecord &record) {
    Put(file, m_texts.RowOf(record));
}

void TTagTable::Set(TFileId file, const TTagRecordUtf8 &record) {
    Put(file, m_texts.RowOf(record));
}

TTagTable::TPart::TPart()
    : m_texts(std::make_unique<TTexts>()) {}
TTagTable::TPart::~TPart() = default;
TTagTable::TPart::TPart(TPart &&) noexcept = default;
TTagTable::TPart &TTagTable::TPart::operator=(TPart &&) noexcept = default;

// Rows are only appended, so a file set twice has two, and Merge puts the later one last. For
// entries numbered 0, 1, 2 and on, the place of a row is also its number, which TAdoption::Set
// builds on.
void TTagTable::TPart::Set(TFileId file, const TTagRecord &record) {
    m_rows.emplace_back(file, m_texts->RowOf(record));
}

void TTagTable::TPart::Set(TFileId file, const TTagRecordUtf8 &record) {
    m_rows.emplace_back(file, m_texts->RowOf(record));
}

void TTagTable::Merge(TPart &part) {
    // The part's texts are taken over as they are, not looked up one by one: its rows' numbers
    // move on by the texts kept before.
    const TTextIndex offset = m_texts.Append(*part.m_texts);
    for (const auto &[file, row] : part.m_rows)
        Put(file, Shifted(row, offset));
    part = TPart();
}

// The part keeps its rows but no longer the texts they number, so from here on they make sense
// only with the offset. The table and the part must both outlive what is returned.
TTagTable::TAdoption TTagTable::AdoptTexts(TPart &part) {
    return {*this, part, m_texts.Append(*part.m_texts)};
}

// Leaves m_readCount alone, since threads adding to it at once would race: the caller adds up the
// true answers for CountAdopted.
bool TTagTable::TAdoption::Set(TFileId file, TFileId number) const {
    Q_ASSERT(number < m_part->m_rows.size() && m_part->m_rows[number].first == number);
    TRow &kept = m_table->m_rows[file];
    // Read before the row is replaced, which sets Read.
    const bool fresh = !kept.Read;
    kept = Shifted(m_part->m_rows[number].second, m_offset);
    return fresh;
}

void TTagTable::Merge(std::vector<TPart> &parts) {
    // The texts moved once, not again each time a part's come after them.
    qsizetype texts = 0;
    for (const TPart &part : parts)
        texts += part.m_texts->Count();
    m_texts.Reserve(texts);
    // A file that two parts hold ends with the row of the later part.
    for (TPart &part : parts)
        Merge(part);
}

// Copies the texts, so the record does not depend on the table. Numbers come back as they were
// clamped, and a file not read yet gives the same empty record as one without tags: only IsRead
// tells them apart.
TTagRecord TTagTable::Record(TFileId file) const {
    TTagRecord record;
    record.Artist = Artist(file).toString();
    record.AlbumArtist = AlbumArtist(file).toString();
    record.Album = Album(file).toString();
    record.Title = Title(file).toString();
    record.Genre = Genre(file).toString();
    record.Track = Track(file);
    record.Disc = Disc(file);
    record.Year = Year(file);
    record.LengthMs = LengthMs(file);
    record.Rating = Rating(file);
    return record;
}
