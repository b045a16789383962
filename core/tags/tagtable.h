// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/platform/largememory.h"
#include "core/tags/tagrecord.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

// The tags of the files of one store, by file number. A collection repeats its artists, albums
// and genres over many files: each distinct text is kept once and a file holds its number, so
// that a file's tags cost a few dozen bytes beyond the texts that are its own (the titles,
// kept as they come). Filled by one tag job (one thread at a time), then only read.
class TTagTable {
public:
    TTagTable() = default;
    // Room for the files 0 to fileCount - 1 of a store, none of them read yet.
    explicit TTagTable(qsizetype fileCount);

    qsizetype FileCount() const { return static_cast<qsizetype>(m_rows.size()); }

    // Records what a file's tags say (an empty record for a file without tags or that could
    // not be read: it has been looked at all the same).
    void Set(TFileId file, const TTagRecord &record);
    // Whether the file's tags have been looked at.
    bool IsRead(TFileId file) const { return file < m_rows.size() && m_rows[file].Read; }
    // How many files have been looked at.
    qsizetype ReadCount() const { return m_readCount; }

    TTagRecord Record(TFileId file) const;
    const QString &Artist(TFileId file) const { return m_texts[m_rows[file].Artist]; }
    const QString &AlbumArtist(TFileId file) const { return m_texts[m_rows[file].AlbumArtist]; }
    const QString &Album(TFileId file) const { return m_texts[m_rows[file].Album]; }
    const QString &Title(TFileId file) const { return m_texts[m_rows[file].Title]; }
    const QString &Genre(TFileId file) const { return m_texts[m_rows[file].Genre]; }
    int Track(TFileId file) const { return m_rows[file].Track; }
    int Disc(TFileId file) const { return m_rows[file].Disc; }
    int Year(TFileId file) const { return m_rows[file].Year; }
    qint64 LengthMs(TFileId file) const { return m_rows[file].LengthMs; }
    int Rating(TFileId file) const { return m_rows[file].Rating; }

    // The number of distinct texts kept, the empty one included.
    qsizetype TextCount() const { return static_cast<qsizetype>(m_texts.size()); }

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

    // The number of a text; last is the number of the text that the same tag of the file set
    // before had, which the files of one album mostly repeat.
    TTextIndex TextIndex(const QString &text, TTextIndex &last);

    std::vector<TRow, TLargeTableAllocator<TRow>> m_rows;
    // m_texts[0] is the empty text.
    std::vector<QString> m_texts{QString()};
    QHash<QString, TTextIndex> m_textIndex;
    qsizetype m_readCount = 0;
    // The numbers of the texts of the file set last: artist, album artist, album, title, genre.
    std::array<TTextIndex, 5> m_last{};
};
