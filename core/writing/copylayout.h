// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tags/tagrecord.h"
#include "core/writing/devicelayout.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// Where each copy of a run goes below the target folder: its name from the source or from the
// tags, its number, the sub-folders of a player that takes only so many files in a folder, and
// the names the target's file system and the player accept.

// A file of the copy list as its copy's name is made from it.
struct TCopyNameSource {
    QString Name;                   // the source's name, after its last "/"
    std::optional<TTagRecord> Tags; // when the file's tags have been read
};

struct TCopyLayoutOptions {
    TDeviceNaming Naming = TDeviceNaming::Source;
    TDeviceLayout Layout;
    bool Numbered = false;
    int FirstNumber = 1; // the number of the list's first file
    int NumberWidth = 1; // the digits of every number
    bool DosNames = false;
};

// The place of one copy.
struct TCopyPlace {
    QString Path;         // below the target folder, "/" between folders; empty when not written
    bool Renamed = false; // the name was changed to suit the file system or the player
    bool OverFolderLimit = false; // it would have needed a folder beyond the player's limit
};

// The places of the copies of files, in their order (the play order):
// - the name as the naming says: "Исполнитель - Название" (the artist, else the album artist) or
//   the folders "Исполнитель/Альбом" (the album artist, else the artist) with "NN Название" (NN
//   the track number in two digits; no number without one); a file that lacks a tag the naming
//   needs keeps its source's name, the extension is always the source's. The tags lose "/" and
//   control characters;
// - the running number and a blank in front of the file's name when numbered;
// - each part made valid for DOS-style names when the file system has them;
// - parts cut to Layout.MaxNameLength characters, the extension kept;
// - a folder that would take more than Layout.MaxFilesPerFolder files has them spread over
//   sub-folders "01", "02", ... in order (counted from FirstNumber for the files without a folder
//   of their own, so that a run that follows a device's numbers follows its sub-folders too);
// - beyond Layout.MaxFolders folders (the target counted when files go into it) a file is not
//   written;
// - names made from the tags or cut are kept unique within their folder (letter case ignored),
//   by " (2)", " (3)", ... in front of the extension. Names as in the source stay as they are: of
//   two files of one name the first is copied and the second finds its name taken.
std::vector<TCopyPlace> LayOutCopies(const std::vector<TCopyNameSource> &files,
                                     const TCopyLayoutOptions &options);

// A path whose file name is cut to at most length characters (0: any), its extension kept: for a
// copy whose extension changed after it was placed (a converted file).
QString WithNameWithin(const QString &path, int length);

// The name of the sub-folder of a place (0 for the first): "01", "02", ..., "100", ...
QString SubFolderName(int index);
