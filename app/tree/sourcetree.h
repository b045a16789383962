// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/foldermarks.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class TSelectableNode;
class TSelectableTree;

// The tree of the source folder: one root for the source folder, its sub-folders loaded
// from the disk one level at a time as nodes expand, each new folder taking its parent's
// mark. Folders are found again by their tree paths: the captions from the root down
// joined by "*", the root's caption being the source folder without one trailing "/".

// Replaces the whole tree by a root for the source folder, loads the root's sub-folders
// and marks everything.
void BuildSourceTree(TSelectableTree &tree, const QString &sourceDir);

// Runs before a node expands: a node without child nodes loads its sub-folders (and loses
// its expand button when it has none), and becomes the current node.
void STExpanding(TSelectableTree &tree, TSelectableNode *node);

// Adds a child node for every visible sub-folder of the node's folder, each with the
// node's mark and an expand button exactly when it holds a visible sub-folder itself.
void LoadChildFolders(TSelectableTree &tree, TSelectableNode *node);

// A visible sub-folder as the tree loads it.
struct TChildFolder {
    QString Name;
    bool HasSubFolder = false; // holds a visible sub-folder itself
};

// The visible sub-folders of a folder in name order, or nothing when it cannot be read.
// Without probe, the sub-folders are not read: each counts as holding a sub-folder. Reads
// the disk only, so it may run on any thread.
std::optional<std::vector<TChildFolder>> ReadChildFolders(const QString &folder, bool probe = true);

// Adds a child node for each of the folders, in their order, with the node's mark and an
// expand button as the folder says; the other half of LoadChildFolders.
void AddChildFolders(TSelectableTree &tree, TSelectableNode *node,
                     const std::vector<TChildFolder> &folders);

// Reads the folders below the loaded nodes again, keeping every mark: a folder made since its
// parent was loaded gets a node with the parent's mark (marked under a partly marked parent,
// as the scan takes it), a folder gone loses its node with everything below it, and every
// node not loaded yet shows an expand button exactly when its folder now holds a visible
// sub-folder. A folder that cannot be read now keeps its nodes.
void RefreshSourceTree(TSelectableTree &tree);

// The node of a tree path split at the separator, or null when any component has no node
// (captions compare exactly, letter case included), the path is empty or the separator
// is NUL.
TSelectableNode *FindNodeByTreePath(const QString &path, QChar separator,
                                    const TSelectableTree *tree);

// The folder of a node: the captions from the root down joined by "/".
QString NodePath(const TSelectableNode *node);

// The tree path of a stored node path: the part after the root caption's length, with
// "*" for every "/", behind the root caption.
QString ToTreePath(const QString &nodePath, const QString &rootCaption);

// The 1-based positions at which the one-character separator occurs in the text.
QList<int> SeparatorPositions(const QString &text, const QString &separator);

// The root whose caption is exactly this text, or null. Unlike a tree path, the caption
// may hold a "*", which is a valid character in a folder name here.
TSelectableNode *FindRootNode(const TSelectableTree &tree, const QString &caption);

// Whether the node is unmarked, so that its folder's own files are left out.
bool IsUnmarkedNode(const TSelectableNode *node);

// The children of one node by their exact captions (the first of equal ones). Indexes
// them when there are many, so that looking up every sub-folder of a large folder costs
// time in proportion to their number.
class TChildLookup {
public:
    explicit TChildLookup(const TSelectableNode *parent);
    const TSelectableNode *Find(const QString &caption) const;

private:
    const TSelectableNode *m_parent;
    QHash<QString, const TSelectableNode *> m_index; // empty for few children
};
