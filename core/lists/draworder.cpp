// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/draworder.h"

#include "core/lists/randomlist.h"

#include <QStringView>

#include <algorithm>
#include <utility>

namespace {

// One uniform Fisher-Yates pass over rows, the same steps as the plain shuffle.
void Shuffle(qint32 *rows, qint32 count) {
    for (qint32 j = count - 1; j >= 1; --j)
        std::swap(rows[RandomBelow(j + 1)], rows[j]);
}

// Puts rows into the balanced order: again and again one folder that still has rows left,
// each folder with the same chance, then one of its rows, each with the same chance.
void Balance(const TFileList &fullList, qint32 *rows, qint32 count) {
    // The rows of each folder side by side, folders in the order they first come up. A store
    // holds each folder once, so its folder number tells the folders apart.
    const TFileStore &store = *fullList.Store();
    std::vector<qint32> folderIndex(static_cast<size_t>(store.FolderCount()), -1);
    std::vector<qint32> folderOfRow(static_cast<size_t>(count));
    std::vector<qint32> folderSize;
    for (qint32 i = 0; i < count; ++i) {
        qint32 &index = folderIndex[store.FolderOf(fullList.Id(rows[i] - 1))];
        if (index < 0) {
            index = static_cast<qint32>(folderSize.size());
            folderSize.push_back(0);
        }
        folderOfRow[static_cast<size_t>(i)] = index;
        ++folderSize[static_cast<size_t>(index)];
    }
    const size_t folders = folderSize.size();
    std::vector<qint32> firstOf(folders);
    qint32 offset = 0;
    for (size_t f = 0; f < folders; ++f) {
        firstOf[f] = offset;
        offset += folderSize[f];
    }
    std::vector<qint32> byFolder(static_cast<size_t>(count));
    std::vector<qint32> placed(folders, 0);
    for (qint32 i = 0; i < count; ++i) {
        const size_t f = static_cast<size_t>(folderOfRow[static_cast<size_t>(i)]);
        byFolder[static_cast<size_t>(firstOf[f] + placed[f]++)] = rows[i];
    }

    // The folders with rows left; an emptied folder gives its place to the last one.
    std::vector<qint32> open(folders);
    for (size_t f = 0; f < folders; ++f)
        open[f] = static_cast<qint32>(f);
    std::vector<qint32> &left = folderSize;
    for (qint32 i = 0; i < count; ++i) {
        const qint32 pick = RandomBelow(static_cast<qint32>(open.size()));
        const size_t f = static_cast<size_t>(open[static_cast<size_t>(pick)]);
        qint32 *folderRows = byFolder.data() + firstOf[f];
        const qint32 last = --left[f];
        std::swap(folderRows[RandomBelow(last + 1)], folderRows[last]);
        rows[i] = folderRows[last];
        if (last == 0) {
            open[static_cast<size_t>(pick)] = open.back();
            open.pop_back();
        }
    }
}

} // namespace

TRecentFiles RecentFiles(const TRunHistory &history, int runs) {
    const size_t wanted = static_cast<size_t>(std::clamp(runs, 1, MaxHistoryRuns));
    const size_t first = history.size() > wanted ? history.size() - wanted : 0;
    TRecentFiles recent;
    qsizetype paths = 0;
    for (size_t run = first; run < history.size(); ++run)
        paths += history[run].size();
    recent.reserve(paths);
    // A later run overwrites an earlier one: each file keeps the newest run that wrote it.
    for (size_t run = first; run < history.size(); ++run) {
        for (const QString &path : history[run])
            recent.insert(path, static_cast<int>(run - first));
    }
    return recent;
}

TRecentFiles RecentFiles(const TRunHistory &history, const TDrawOrderOptions &options) {
    return options.Fresh ? RecentFiles(history, options.FreshRuns) : TRecentFiles();
}

namespace {

// The group of each file of a store by the recent files: 0 for a file of no recent run, 1 + a
// for one whose newest run has the age a. Paths are matched by folder and name, so that no path
// is made for a file.
std::vector<qint32> RecentGroups(const TFileStore &store, const TRecentFiles &recent) {
    QHash<QStringView, TFolderIndex> folders;
    folders.reserve(store.FolderCount());
    for (TFolderIndex folder = 0; folder < static_cast<TFolderIndex>(store.FolderCount()); ++folder)
        folders.insert(store.FolderPath(folder), folder);
    QHash<std::pair<TFolderIndex, QStringView>, qint32> ages;
    ages.reserve(recent.size());
    for (auto it = recent.constBegin(); it != recent.constEnd(); ++it) {
        const QString &path = it.key();
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0)
            continue;
        const auto folder = folders.constFind(QStringView(path).left(slash));
        if (folder != folders.constEnd())
            ages.insert({folder.value(), QStringView(path).mid(slash + 1)}, it.value());
    }
    std::vector<qint32> groups(static_cast<size_t>(store.FileCount()), 0);
    if (ages.isEmpty())
        return groups;
    for (TFileId file = 0; file < static_cast<TFileId>(store.FileCount()); ++file) {
        const auto it = ages.constFind({store.FolderOf(file), store.NameOf(file)});
        if (it != ages.constEnd())
            groups[file] = 1 + it.value();
    }
    return groups;
}

} // namespace

std::vector<qint32> BuildDrawOrder(const TFileList &fullList, bool balance,
                                   const TRecentFiles &recent) {
    const qint32 fileCount = fullList.Count();
    std::vector<qint32> order;
    if (!balance && recent.isEmpty()) {
        ShuffleIndexesFromCurrentSeed(order, fileCount - 1);
        return order;
    }
    if (fileCount <= 0)
        return order;

    // Group 0: the rows of no recent run; group 1 + a: those whose newest run has the age a.
    // A counting sort keeps the rows of each group in ascending order.
    const std::vector<qint32> groupOfFile = RecentGroups(*fullList.Store(), recent);
    std::vector<qint32> groupOfRow(static_cast<size_t>(fileCount) + 1, 0);
    std::vector<qint32> groupSize(1, 0);
    for (qint32 row = 1; row <= fileCount; ++row) {
        const qint32 group = groupOfFile[fullList.Id(row - 1)];
        if (static_cast<size_t>(group) >= groupSize.size())
            groupSize.resize(static_cast<size_t>(group) + 1, 0);
        groupOfRow[static_cast<size_t>(row)] = group;
        ++groupSize[static_cast<size_t>(group)];
    }
    std::vector<qint32> firstOf(groupSize.size());
    qint32 offset = 0;
    for (size_t group = 0; group < groupSize.size(); ++group) {
        firstOf[group] = offset;
        offset += groupSize[group];
    }
    order.resize(static_cast<size_t>(fileCount));
    std::vector<qint32> next = firstOf;
    for (qint32 row = 1; row <= fileCount; ++row) {
        qint32 &place = next[static_cast<size_t>(groupOfRow[static_cast<size_t>(row)])];
        order[static_cast<size_t>(place++)] = row;
    }

    for (size_t group = 0; group < groupSize.size(); ++group) {
        qint32 *rows = order.data() + firstOf[group];
        if (balance)
            Balance(fullList, rows, groupSize[group]);
        else
            Shuffle(rows, groupSize[group]);
    }
    return order;
}

int CountRecentFiles(const TFileList &copyList, const TRecentFiles &recent) {
    if (recent.isEmpty())
        return 0;
    int count = 0;
    for (int at = 0; at < copyList.Count(); ++at) {
        if (recent.contains(copyList.Path(at)))
            ++count;
    }
    return count;
}
