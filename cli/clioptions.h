// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/writing/devicelayout.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>
#include <utility>

// The options of the command-line front end, as given: a value that was not given stays
// empty and is taken from the settings file.
struct TCliOptions {
    std::optional<QString> SettingsFile; // --settings or --user-settings, as a full path
    bool SettingsMustExist = false;      // --settings: a file that cannot be read is an error
    std::optional<QString> Source;       // --source
    std::optional<QString> Target;       // --target
    std::optional<QString> Size;         // --size, as typed
    std::optional<QString> Extensions;   // --ext, as typed
    QStringList Exclude;                 // --exclude, in the order given
    std::optional<bool> Numbered;        // --number / --no-number
    std::optional<QString> Playlist;     // --playlist
    std::optional<quint32> Seed;         // --seed
    bool Fill = false;                   // --fill (or as the settings file says)
    bool FreeSpace = false;              // --free-space (or as the settings file says)
    bool DevicePlaylist = false;         // --device-playlist (or as the settings file says)
    std::optional<bool> Fresh;           // --fresh N / --no-fresh
    std::optional<int> FreshRuns;        // N of --fresh, 1 to 99
    std::optional<bool> Balance;         // --balance / --no-balance
    std::optional<QString> Convert;      // --convert, checked: "opus:128", "none", ...
    std::optional<QString> ConvertWhen;  // --convert-when, checked: "lossless", "above:320", ...
    // "Отбор": each given condition in place of the settings file's.
    std::optional<QString> Genre;        // --genre
    std::optional<QString> NotGenre;     // --not-genre
    std::optional<int> YearFrom;         // --year FROM-TO (0: no bound)
    std::optional<int> YearTo;           // the TO of --year (0: no bound)
    std::optional<int> MinLength;        // --min-length SECONDS
    std::optional<int> MinRating;        // --min-rating STARS
    std::optional<int> PerArtist;        // --per-artist N
    std::optional<bool> BalanceByArtist; // --balance-by folder|artist (also turns on --balance)
    bool PreferRated = false;            // --prefer-rated (also --rating-weights)
    // --rating-weights, by stars (unrated first), checked.
    std::optional<std::array<int, 6>> RatingWeights;
    bool Albums = false; // --albums (or as the settings file says)
    // The names on the device and the player's limits, each in place of the settings file's.
    std::optional<TDeviceNaming> Names;   // --names source|artist-title|artist-album
    std::optional<int> MaxFilesPerFolder; // --max-files-per-folder N (0: no limit)
    std::optional<int> MaxFolders;        // --max-folders N
    std::optional<int> MaxNameLength;     // --max-name-length N
    bool WriteWhatFits = false;           // --write-what-fits
    bool DryRun = false;                  // --dry-run
    // Devices: list them; the device that a run fills (its profile applies); its refresh, the
    // plan of the refresh alone, the eject after the refresh or alone.
    bool ListDevices = false;      // --list-devices
    std::optional<QString> Device; // --device LABEL|UUID|MOUNTPOINT
    bool Refresh = false;          // --refresh
    bool Plan = false;             // --plan
    bool Eject = false;            // --eject
    bool Quiet = false;            // --quiet
};

// What the command line asks for.
struct TCliCommand {
    enum TKind {
        Run,     // do the work with Options
        Help,    // print Text (the usage) and stop
        Version, // print Text and stop
        Invalid, // bad usage: Text is the one-line reason
    };
    TKind Kind = Run;
    TCliOptions Options;
    QString Text;
};

// Reads the arguments (the program's name first). An unknown option, a missing value, an
// argument that is not an option, a value given twice where one is allowed, a seed that is
// not a number from 0 to 4294967295 or a number of runs for --fresh that is not one from 1
// to 99 make the command invalid.
TCliCommand ParseCliArguments(const QStringList &arguments);

// The years of --year: "FROM-TO", "FROM-", "-TO" or one year; 0 for a bound left open.
// Nothing for another text or a FROM after TO.
std::optional<std::pair<int, int>> ParseYearRange(const QString &text);

// The size limit as the settings file keeps it: "." and "," both read as the decimal mark of
// the user's locale, the way the window's size field takes them.
QString SizeTextForLocale(const QString &typed);

// The extension rules of --ext: "*" lets every file through; otherwise a comma-separated list
// of extensions, each beginning with ".". Nothing when the list is empty or an entry has no
// leading ".".
struct TExtensionRules;
std::optional<TExtensionRules> ParseExtensionList(const QString &typed);
