// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/foldermarks.h"

#include <memory>
#include <unordered_map>

class TChildLookup;
class TSelectableNode;
class TSelectableTree;

// The marks of the window's folder tree for the scan: a folder's node is its mark, and an
// unmarked node leaves its folder out. Reads the tree as it stands; the tree must not change
// while a scan asks.
class TTreeFolderMarks final : public TFolderMarks {
public:
    explicit TTreeFolderMarks(const TSelectableTree &tree);
    ~TTreeFolderMarks() override;

    TFolder Root(const QString &rootCaption) const override;
    TFolder Child(TFolder parent, const QString &name) const override;
    bool IsLeftOut(TFolder folder) const override;

private:
    const TSelectableTree &m_tree;
    // The children of each node asked about, indexed by caption once.
    mutable std::unordered_map<const TSelectableNode *, std::unique_ptr<TChildLookup>> m_lookups;
};

class TFolderMarkTree;

// A copy of the tree's marks in plain memory, for a scan on another thread: the nodes loaded
// now, each with whether it leaves its folder's files out.
std::unique_ptr<TFolderMarkTree> CopyTreeFolderMarks(const TSelectableTree &tree,
                                                     const QString &rootCaption);
