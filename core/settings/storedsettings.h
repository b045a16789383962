// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertsettings.h"
#include "core/devices/deviceprofile.h"
#include "core/settings/interfacelanguage.h"
#include "core/tags/selectionsettings.h"
#include "core/writing/devicelayout.h"

#include <QString>
#include <QStringList>

#include <array>

class TProfile;

// The name of the settings file that a run keeps in the program's folder.
inline QString SettingsFileName() {
    return QStringLiteral("data.ini");
}

// Position and size as the settings file keeps them.
struct TStoredBounds {
    int Left = 0;
    int Top = 0;
    int Height = 0;
    int Width = 0;
    friend bool operator==(const TStoredBounds &, const TStoredBounds &) = default;
};

using TColumnWidths = std::array<int, 3>;

// Everything the settings file holds, as plain values; the member initialisers are the
// defaults that a missing key reads as (the folders' defaults come from the program's
// directory, see DefaultStoredSettings).
struct TStoredSettings {
    QString DirIn;
    QString DirOut;
    bool CheckName = true;
    bool ExtInList = true;
    bool ExtAll = false;
    QString NeedSize = QStringLiteral("1000");
    bool CheckWinAmp = false;
    // Filling a device: the draw goes on past a file that does not fit; the limit is the
    // destination's free space; a copy run ends with a playlist in the destination.
    bool CheckFill = false;
    bool CheckFreeSpace = false;
    bool CheckDevicePlaylist = false;
    // The draw: files of the last FreshRuns runs last; an even share for every folder.
    bool CheckFresh = false;
    int FreshRuns = 5;
    bool CheckBalance = false;
    // "Отбор": the conditions on the files' tags.
    TTagFilter Selection;
    // The draw's options that look at the tags (the cap per artist, the balance by artist,
    // the rating weights).
    TTagDrawOptions Music;
    // Converting while copying, in a section of its own.
    TConvertSettings Convert;
    // The names of the copies and the player's limits, in the section "Layout".
    TDeviceLayoutSettings Layout;
    // The profiles of the devices chosen as the destination, each in a section of its own.
    TDeviceProfiles Devices;
    // The rows of the extension list, the "<...>" row included. A list whose last row is
    // empty (a file without the list among them) is unusable: it reads as one empty row,
    // which the window answers with the reset of its settings page.
    QStringList Extensions = {QString()};
    // The unmarked folders of the tree; only written (the tree reads them itself).
    QStringList ExclusionFolders;
    // The window's position and size in normal state: frame position, inner size.
    TStoredBounds Form = {390, 220, 485, 728};
    // The window's state. Maximized keeps Form as the file had it; minimized keeps the
    // stored state (a window minimized from the maximized state is both).
    bool Maximized = false;
    bool Minimized = false;
    TStoredBounds Panel = {0, 0, 485, 217};
    TColumnWidths FileGridWidths = {29, 381, 67};
    TColumnWidths CopyGridWidths = {29, 381, 67};
    // The language of the interface, taken at the next start.
    TInterfaceLanguage Language = TInterfaceLanguage::Russian;
    friend bool operator==(const TStoredSettings &, const TStoredSettings &) = default;
};

// The options of the settings page as the defaults have them: its check boxes, the extension
// filter, the size, the number of recent lists and the extension list. "Восстановить умолчания"
// does this.
void ResetSettingsPage(TStoredSettings &settings);
// An extension list whose last row is empty cannot be used: then the settings page goes back to
// its defaults, in the window and on the command line alike. True when it did.
bool ResetUnusableSettingsPage(TStoredSettings &settings);

// The defaults for a program started in programDir.
TStoredSettings DefaultStoredSettings(const QString &programDir);

// Reads every value but the unmarked folders; a missing or malformed key gives its default,
// and so does a number outside what the window can use (positions and sizes beyond what a
// screen shows, column widths outside 0 to a few thousand). An extension list whose
// "RowCount" claims more rows than the section has numbered keys reads as unusable, like one
// whose last row is empty.
TStoredSettings ReadStoredSettings(const TProfile &profile, const QString &programDir);

// Writes every value in the file's order. "Extension" and "ExclusionFolders" are written
// anew; the window's bounds are left as they were while it is maximized, and its state
// while it is minimized. Every other key of the profile stays.
void WriteStoredSettings(TProfile &profile, const TStoredSettings &settings);

// The values of "ExclusionFolders", "1" up to its "RowCount", in that order; absent keys
// are left out. Nothing when "RowCount" is absent, malformed or not above 0.
QStringList ReadExclusionFolders(const TProfile &profile);

// The settings of a file; a missing, unreadable or refused file gives the defaults.
TStoredSettings LoadStoredSettings(const QString &fileName, const QString &programDir);

// Writes the settings into a file, keeping what else it holds. The file is replaced in one
// step: on failure it stays as it was and EWriteError "Unable to write to <file>" is thrown.
void SaveStoredSettings(const QString &fileName, const TStoredSettings &settings);
