// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/platform/largememory.h"
#include "core/tags/tagrecord.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <utility>
#include <vector>

// The tags of the files of one store, by file number. A collection repeats its artists, albums
// and genres over many files: each distinct text is kept once and a file holds its number, so
// that a file's tags cost a few dozen bytes beyond the texts that are its own (the titles,
// kept as they come). Filled by one tag job (one thread at a time, or several threads each
// through a part of its own), then only read.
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
    // Records the files of a part of this table, as Set would have, and empties the part.
    void Merge(TPart &part);
    // Whether the file's tags have been looked at.
    bool IsRead(TFileId file) const { return file < m_rows.size() && m_rows[file].Read; }
    // How many files have been looked at.
    qsizetype ReadCount() const { return m_readCount; }

    TTagRecord Record(TFileId file) const;
    const QString &Artist(TFileId file) const { return m_texts.Text(m_rows[file].Artist); }
    const QString &AlbumArtist(TFileId file) const {
        return m_texts.Text(m_rows[file].AlbumArtist);
    }
    const QString &Album(TFileId file) const { return m_texts.Text(m_rows[file].Album); }
    const QString &Title(TFileId file) const { return m_texts.Text(m_rows[file].Title); }
    const QString &Genre(TFileId file) const { return m_texts.Text(m_rows[file].Genre); }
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

    // The distinct texts of a table or of a part. m_texts[0] is the empty text.
    class TTexts {
    public:
        // A row of the record, its texts numbered here.
        TRow RowOf(const TTagRecord &record);
        // Takes over the texts of another list, after its own: a text numbered i there is
        // numbered i + the returned offset here (the empty text stays 0). Texts the two lists
        // both have are then kept twice; those that files repeat are found by the next rows.
        TTextIndex Append(TTexts &other);
        const QString &Text(TTextIndex index) const { return m_texts[index]; }
        qsizetype Count() const { return static_cast<qsizetype>(m_texts.size()); }

    private:
        // The number of a text; last is the number of the text that the same tag of the file
        // set before had, which the files of one album mostly repeat.
        TTextIndex Shared(const QString &text, TTextIndex &last);
        TTextIndex Title(const QString &text);

        std::vector<QString> m_texts{QString()};
        std::vector<bool> m_shared{true}; // whether a text is in m_index
        QHash<QString, TTextIndex> m_index;
        // The numbers of the texts of the file set last: artist, album artist, album, title,
        // genre.
        std::array<TTextIndex, 5> m_last{};
    };

    void Put(TFileId file, const TRow &row);

    std::vector<TRow, TLargeTableAllocator<TRow>> m_rows;
    TTexts m_texts;
    qsizetype m_readCount = 0;
};
