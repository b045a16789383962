// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/settings/runhistory.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// The options that shape the order in which the draw takes the full list's files.
struct TDrawOrderOptions {
    // Files that none of the last FreshRuns recorded runs wrote come first.
    bool Fresh = false;
    int FreshRuns = 5; // 1 to MaxHistoryRuns; a value outside is held within
    // Every folder has the same chance at each step, whatever the number of its files.
    bool Balance = false;
};

// The files of the last runs of a history, each with the place of the newest of those runs
// that wrote it: 0 for the oldest of them. A file is the same file by its full path.
using TRecentFiles = QHash<QString, int>;
TRecentFiles RecentFiles(const TRunHistory &history, int runs);
// The recent files of the options: none unless Fresh is on.
TRecentFiles RecentFiles(const TRunHistory &history, const TDrawOrderOptions &options);

// The order in which the draw takes the rows 1 to Count() of the full list: a permutation of
// their numbers made with the program's generator as it stands (the caller seeds it). First the
// rows whose path is not among the recent files, then the recent ones by the age of their newest
// run, the oldest run first. Within each of these groups the order is uniformly random, or, with
// balance, made by choosing again and again one of the folders that still have rows left in the
// group, each with the same chance, and then one of its rows, each with the same chance. With no
// recent file and no balance this is exactly ShuffleIndexesFromCurrentSeed. Linear in the number
// of rows.
std::vector<qint32> BuildDrawOrder(const TFileList &fullList, bool balance,
                                   const TRecentFiles &recent);

// How many files of the copy list are recent files.
int CountRecentFiles(const TFileList &copyList, const TRecentFiles &recent);
