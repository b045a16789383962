// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// How the copies are laid out on a device whose player asks more of them than the file system
// does (car stereos and simple players), and how they are named there. Both are kept per device
// and apply to any copy into a folder.

// The names of the copies on the device.
enum class TDeviceNaming {
    Source,      // as in the source (the name after the source's last "/")
    ArtistTitle, // "Исполнитель - Название" from the tags, else as in the source
    ArtistAlbum, // folders "Исполнитель/Альбом/NN Название", else as in the source
};

// Limits of simple players; 0 everywhere: none.
struct TDeviceLayout {
    int MaxFilesPerFolder = 0; // beyond it the files spread over sub-folders "01", "02", ...
    int MaxFolders = 0;        // at most this many folders take copies
    int MaxNameLength = 0;     // in characters, the extension kept, names kept unique

    bool IsActive() const { return MaxFilesPerFolder > 0 || MaxFolders > 0 || MaxNameLength > 0; }

    friend bool operator==(const TDeviceLayout &, const TDeviceLayout &) = default;
};
