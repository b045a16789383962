// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/lists/randomlist.h"
#include "core/lists/tagorder.h"
#include "core/tags/tagtable.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// The album a file of a list belongs to when the draw takes whole albums: its album artist and
// album; without an album artist the album within the file's folder (so that two albums of one
// name stay apart while a compilation stays whole); the folder for a file that has no album or
// whose tags were not read. Letter case aside.
QString AlbumKeyOf(const TFileList &fullList, const TTagTable &tags, int at);

// The draw of whole albums: the rows of the full list (from 1) to take, in the order they are
// written, all within room (in bytes, as DrawRoomBytes counts it, each file as DrawCopyList
// counts it under options).
// order is the draw's order of rows (BuildDrawOrder, then ApplyTagDrawOrder without the cap and
// the songs once); an album comes where its first file comes in it and brings all its files,
// in track order (disc, track, then name). Without options.Fill the first album that does not
// fit ends the draw; with it such an album is passed over, every later one that fits is taken
// and the room left at the end is topped up with single files of the albums not taken, in
// order. The cap per artist counts songs: an album that would bring an artist beyond the cap is
// passed over whole, as is one that holds a song already taken from another album (with
// tagOptions.SongOnce); the single files of the top-up keep to both too. Linear in the rows but
// for the sort within each album.
std::vector<qint32> WholeAlbumOrder(const TFileList &fullList, const TTagTable &tags,
                                    const TTagDrawOptions &tagOptions,
                                    const std::vector<qint32> &order, qint64 room,
                                    const TDrawOptions &options);
