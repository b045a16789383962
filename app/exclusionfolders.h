// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

#include <memory>

class TProfile;
class TSelectableTree;

// The folders that the user unmarked, as the settings file keeps them: the full path of
// every unmarked node the tree holds whose parent is not unmarked, in pre-order. The folders
// below an unmarked one are unmarked too and follow it when it is restored; a file that names
// them all the same (as earlier ones did) means the same.
QStringList UnmarkedFolderPaths(const TSelectableTree &tree);

// The folders a restoring loaded without looking into their sub-folders: the tree paths'
// captions of each, from the root down.
using TUnprobedFolders = QList<QStringList>;

// The unmarked folders of a settings file restored in a source tree, in two steps, each short
// enough to run between two passes of the event loop: Read takes what restoring them needs
// from the file and from the disk, Apply puts them on the tree.
//
// Restoring loads the tree as deep as the folders lie: first every folder on the way to each
// of them is loaded, from the root down (loaded folders take their parent's mark), then each
// listed folder that has a node is unmarked. A listed folder that is not on the disk, lies
// outside the source folder, or has no node even then (hidden, differing in letter case), is
// passed over; the others are still restored. The sub-folders of the folders it loads are not
// looked into: every new node shows an expand button, and the loaded folders are added to
// unprobed for a TSubFolderProbes to set the buttons right. The marks are whole either way.
class TPendingUnmarkedFolders {
public:
    explicit TPendingUnmarkedFolders(TProfile profile);
    ~TPendingUnmarkedFolders();
    TPendingUnmarkedFolders(const TPendingUnmarkedFolders &) = delete;
    TPendingUnmarkedFolders &operator=(const TPendingUnmarkedFolders &) = delete;

    // Reads the listed folders and, for a tree whose root has rootCaption, the sub-folders
    // of every folder on the way down to them that the tree will load.
    void Read(const QString &rootCaption);
    bool IsRead() const;
    // Restores the folders, taking sub-folders from what Read read: the same nodes and marks
    // as if the disk were read now. What was not read (all of it, when Read has not run) is
    // read now.
    void Apply(TSelectableTree &tree, TUnprobedFolders &unprobed);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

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
