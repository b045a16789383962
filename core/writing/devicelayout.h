// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>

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

class QString;
class TProfile;

// The names as the settings file and the command line spell them: "source", "artist-title",
// "artist-album". Nothing for another text.
QString DeviceNamingText(TDeviceNaming naming);
std::optional<TDeviceNaming> ParseDeviceNaming(const QString &text);

// The names and the limits together, as a section of the settings file keeps them ("Layout"
// for any destination, a device's own section for a device): the keys "Names",
// "MaxFilesPerFolder", "MaxFolders" and "MaxNameLength".
struct TDeviceLayoutSettings {
    TDeviceNaming Naming = TDeviceNaming::Source;
    TDeviceLayout Layout;

    friend bool operator==(const TDeviceLayoutSettings &, const TDeviceLayoutSettings &) = default;
};

// The section of the layout for any destination.
QString DeviceLayoutSection();

// A missing or malformed key gives its default (a negative limit: none).
TDeviceLayoutSettings ReadDeviceLayoutSettings(const TProfile &profile, const QString &section);
// A section that holds none of the keys and settings that are the defaults stay unwritten, so
// that a file of someone who never asked for them stays as it was.
void WriteDeviceLayoutSettings(TProfile &profile, const QString &section,
                               const TDeviceLayoutSettings &settings);
