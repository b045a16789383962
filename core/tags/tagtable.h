// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/platform/largememory.h"
#include "core/tags/tagrecord.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <memory>
#include <utility>
#include <vector>

// The tags of the files of one store, by file number. A collection repeats its artists, albums
// and genres over many files: each distinct text is kept once and a file holds its number, so
// that a file's tags cost a few dozen bytes beyond the texts that are its own (the titles,
// kept as they come). The characters of the texts lie back to back in large blocks, not in a
// string each: a million titles cost no million allocations to make and to free. Filled by one
// tag job (one thread at a time, or several threads each through a part of its own), then only
// read; a copy shares the blocks of the table it was copied from.
class TTagTable {
    struct TRow;
    class TTexts;

public:
    // The tags of some files of a table, set on one thread without the table, to be merged
    // into it: so that several threads read tags at once without waiting for one another.
    class TPart {
    public:
        TPart();
        ~TPart();
        TPart(TPart &&) noexcept;
        TPart &operator=(TPart &&) noexcept;
        // As TTagTable::Set; a file set twice keeps the record set last.
        void Set(TFileId file, const TTagRecord &record);
        void Set(TFileId file, const TTagRecordUtf8 &record);
        qsizetype FileCount() const { return static_cast<qsizetype>(m_rows.size()); }

    private:
        friend class TTagTable;
        std::vector<std::pair<TFileId, TRow>> m_rows;
        std::unique_ptr<TTexts> m_texts;
    };

    TTagTable() = default;
    // Room for the files 0 to fileCount - 1 of a store, none of them read yet.
    explicit TTagTable(qsizetype fileCount);

    qsizetype FileCount() const { return static_cast<qsizetype>(m_rows.size()); }

    // Records what a file's tags say (an empty record for a file without tags or that could
    // not be read: it has been looked at all the same).
    void Set(TFileId file, const TTagRecord &record);
    void Set(TFileId file, const TTagRecordUtf8 &record);
    // Records the files of a part of this table, as Set would have, and empties the part.
    void Merge(TPart &part);
    // The same for several parts, one after the other.
    void Merge(std::vector<TPart> &parts);
    // Records files with rows of a part that were set under other numbers, from 0 on one
    // after the other (the entries of a cache, see TTagPreload), on several threads at once:
    // AdoptTexts takes the part's texts over as Merge does and gives what sets the files, which
    // threads may call at once as long as no two set the same file; then CountAdopted adds the
    // files that were not read before. The part's rows must stay as they are meanwhile.
    class TAdoption {
    public:
        // Gives the file the row set under number; true when the file had not been read.
        bool Set(TFileId file, TFileId number) const;

    private:
        friend class TTagTable;
        TAdoption(TTagTable &table, const TPart &part, quint32 offset)
            : m_table(&table)
            , m_part(&part)
            , m_offset(offset) {}
        TTagTable *m_table;
        const TPart *m_part;
        quint32 m_offset;
    };
    TAdoption AdoptTexts(TPart &part);
    void CountAdopted(qsizetype files) { m_readCount += files; }
    // Whether the file's tags have been looked at.
    bool IsRead(TFileId file) const { return file < m_rows.size() && m_rows[file].Read; }
    // How many files have been looked at.
    qsizetype ReadCount() const { return m_readCount; }

    TTagRecord Record(TFileId file) const;
    // The texts stay where they are as long as the table (or a copy of it) lives.
    QStringView Artist(TFileId file) const { return m_texts.Text(m_rows[file].Artist); }
    QStringView AlbumArtist(TFileId file) const { return m_texts.Text(m_rows[file].AlbumArtist); }
    QStringView Album(TFileId file) const { return m_texts.Text(m_rows[file].Album); }
    QStringView Title(TFileId file) const { return m_texts.Text(m_rows[file].Title); }
    QStringView Genre(TFileId file) const { return m_texts.Text(m_rows[file].Genre); }
    int Track(TFileId file) const { return m_rows[file].Track; }
    int Disc(TFileId file) const { return m_rows[file].Disc; }
    int Year(TFileId file) const { return m_rows[file].Year; }
    qint64 LengthMs(TFileId file) const { return m_rows[file].LengthMs; }
    int Rating(TFileId file) const { return m_rows[file].Rating; }

    // The number of texts kept, the empty one included: each once for files set one by one.
    qsizetype TextCount() const { return m_texts.Count(); }

private:
    using TTextIndex = quint32;

    struct TRow {
        TTextIndex Artist = 0;
        TTextIndex AlbumArtist = 0;
        TTextIndex Album = 0;
        TTextIndex Title = 0;
        TTextIndex Genre = 0;
        quint32 LengthMs = 0;
        quint16 Year = 0;
        quint16 Track = 0;
        quint8 Disc = 0;
        quint8 Rating = 0;
        bool Read = false;
    };

    // The distinct texts of a table or of a part. Text 0 is the empty text.
    class TTexts {
    public:
        TTexts() = default;
        // Shares the blocks of other; texts added to the copy go to blocks of its own.
        TTexts(const TTexts &other);
        TTexts &operator=(const TTexts &other);
        TTexts(TTexts &&other) noexcept;
        TTexts &operator=(TTexts &&other) noexcept;
        ~TTexts() = default;

        // A row of the record, its texts numbered here.
        TRow RowOf(const TTagRecord &record);
        TRow RowOf(const TTagRecordUtf8 &record);
        // Takes over the texts of another list (its blocks as they are), after its own: a text
        // numbered i there is numbered i + the returned offset here (the empty text stays 0).
        // Texts the two lists both have are then kept twice; those that files repeat are found
        // by the next rows.
        TTextIndex Append(TTexts &other);
        // Room for this many more texts.
        void Reserve(qsizetype more);
        QStringView Text(TTextIndex index) const {
            const TText &text = m_texts[index];
            return {text.Chars, static_cast<qsizetype>(text.Length)};
        }
        qsizetype Count() const { return static_cast<qsizetype>(m_texts.size()); }

    private:
        struct TText {
            const char16_t *Chars = nullptr;
            quint32 Length = 0;
            bool Shared = false; // whether it is in m_index
        };
        // The blocks that hold the characters; their room is never moved.
        using TBlock = std::shared_ptr<char16_t[]>;
        static constexpr qsizetype BlockUnits = 16 * 1024;

        // The number of the text of the tag of the field (0 to 4, as in m_last); the same tag
        // of the file set before is looked at first, as the files of one album mostly repeat
        // it.
        TTextIndex Number(QStringView text, size_t field);
        // The same for the tag of the field (0 to 4, as in m_last) given as UTF-8: a text the
        // file set before had in bytes alike is not decoded again.
        TTextIndex FromUtf8(QByteArrayView text, size_t field);
        // Room for units characters at m_free, in a new block when the last has not that many.
        char16_t *Room(qsizetype units);
        // Keeps the text of units characters written in the room at m_free.
        TTextIndex Keep(qsizetype units, bool shared);

        std::vector<TBlock> m_blocks;
        char16_t *m_free = nullptr;
        qsizetype m_freeUnits = 0;
        std::vector<TText> m_texts{TText{}};
        QHash<QStringView, TTextIndex> m_index;
        // The numbers of the texts of the file set last: artist, album artist, album, title,
        // genre.
        std::array<TTextIndex, 5> m_last{};
        // The bytes of those texts when that file was set from UTF-8.
        std::array<QByteArray, 5> m_lastUtf8;
        bool m_lastFromUtf8 = false;
    };

    // The row's numbers other than its texts'.
    template <typename TRecord>
    static TRow NumbersOf(const TRecord &record);
    // The row with its texts' numbers moved on by offset (the empty text stays 0).
    static TRow Shifted(TRow row, TTextIndex offset);
    void Put(TFileId file, const TRow &row);

    std::vector<TRow, TLargeTableAllocator<TRow>> m_rows;
    TTexts m_texts;
    qsizetype m_readCount = 0;
};
