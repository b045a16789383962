#pragma once

#include <QList>
#include <QStringList>

#include <memory>

class TSelectableTree;

// The folders that the user unmarked, as the settings file keeps them: the full path of
// every unmarked node the tree holds, in pre-order (unmarked nodes below an unmarked folder
// included, partly marked ones not).
QStringList UnmarkedFolderPaths(const TSelectableTree &tree);

// The folders a restoring loaded without looking into their sub-folders: the tree paths'
// captions of each, from the root down.
using TUnprobedFolders = QList<QStringList>;

// Unmarks the listed folders in a source tree, loading the tree as deep as they lie: first
// every folder on the way to each of them is loaded, from the root down (loaded folders take
// their parent's mark), then each listed folder that has a node is unmarked. A listed folder
// that is not on the disk, lies outside the source folder, or has no node even then (hidden,
// differing in letter case), is passed over; the others are still restored.
//
// With unprobed, the sub-folders of the folders it loads are not looked into: every new node
// shows an expand button, and the loaded folders are added to unprobed for a
// TSubFolderProbes to set the buttons right. The marks are whole either way.
void RestoreUnmarkedFolders(TSelectableTree &tree, const QStringList &folders,
                            TUnprobedFolders *unprobed = nullptr);

// Looks into the sub-folders of folders that a restoring loaded unprobed, on a thread of its
// own, and then, on the tree's thread, takes the expand button away from each of their nodes
// that holds no visible sub-folder and has not been loaded meanwhile. Nodes are found again
// by their captions, so that a node gone meanwhile is passed over. Destroying it stops the
// looking and drops what was not set yet.
class TSubFolderProbes {
public:
    TSubFolderProbes(TSelectableTree &tree, TUnprobedFolders folders);
    ~TSubFolderProbes();
    TSubFolderProbes(const TSubFolderProbes &) = delete;
    TSubFolderProbes &operator=(const TSubFolderProbes &) = delete;

    // Whether the buttons are set.
    bool Done() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};
