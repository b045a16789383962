// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/tags/tagtable.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

// The lines of an extended playlist: "#EXTM3U" first, then before each file's line
// "#EXTINF:<seconds>,<artist> - <title>". A playlist of files whose tags were never read stays
// a plain list of names, as players have always read it.

// The first line of an extended playlist.
QString ExtendedPlaylistHeader();

// The longest text of an information line, in UTF-16 units: a longer one is cut.
constexpr qsizetype MaxInfoTextUnits = 120;
// The most bytes an information line takes in UTF-8, its line end included.
constexpr qint64 MaxInfoLineBytes = 18 + 3 * MaxInfoTextUnits;

// The tags of a store's files, as far as they were read: what the information lines come from.
// Tags of another store (of another length) count as none.
class TPlaylistTags {
public:
    TPlaylistTags() = default;
    TPlaylistTags(std::shared_ptr<const TFileStore> store, std::shared_ptr<const TTagTable> tags);

    // Whether the tags of any of these files of the store were read: only then is the
    // playlist extended.
    bool AnyRead(const std::vector<TFileId> &files) const;

    // The information line of a file of the store: its length in whole seconds (-1 when not
    // known), then its artist and title joined by " - ", or its title alone when it has no
    // artist; the file's name without its extension when its tags give no title or were not
    // read. Line breaks become blanks.
    QString InfoLine(TFileId file) const;

    // The information lines of files given by their full paths, in their order: for a file
    // that is not in the store, "#EXTINF:-1," and its name without the extension. Empty when
    // none of them has tags that were read. One pass over the store.
    QStringList InfoLinesOf(const QStringList &paths) const;

private:
    std::shared_ptr<const TFileStore> m_store;
    std::shared_ptr<const TTagTable> m_tags;
};

// The information line of a file that has no tags: "#EXTINF:-1," and the name without its
// extension.
QString BareInfoLine(QStringView fileName);
