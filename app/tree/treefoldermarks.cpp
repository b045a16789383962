// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tree/treefoldermarks.h"

#include "app/tree/selectedtreeview.h"
#include "app/tree/sourcetree.h"

#include <utility>
#include <vector>

// Answers questions about folder marks from the tree's nodes, live or through a copy. Live, a
// TFolder is a node pointer that Root or Child hands out and later calls cast back; the copy comes
// from one walk over the nodes.
TTreeFolderMarks::TTreeFolderMarks(const TSelectableTree &tree)
    : m_tree(tree) {}

// Defined here, where TChildLookup is complete, because the map's unique_ptrs delete it.
TTreeFolderMarks::~TTreeFolderMarks() = default;

TFolderMarks::TFolder TTreeFolderMarks::Root(const QString &rootCaption) const {
    return FindRootNode(m_tree, rootCaption);
}

TFolderMarks::TFolder TTreeFolderMarks::Child(TFolder parent, const QString &name) const {
    const auto *node = static_cast<const TSelectableNode *>(parent);
    // The first question about a node inserts a null entry, filled below; a null parent gets a
    // lookup that finds nothing.
    std::unique_ptr<TChildLookup> &lookup = m_lookups[node];
    if (!lookup)
        lookup = std::make_unique<TChildLookup>(node);
    return lookup->Find(name);
}

// The folder must not be null: IsUnmarkedNode reads it unchecked.
bool TTreeFolderMarks::IsLeftOut(TFolder folder) const {
    return IsUnmarkedNode(static_cast<const TSelectableNode *>(folder));
}

std::unique_ptr<TFolderMarkTree> CopyTreeFolderMarks(const TSelectableTree &tree,
                                                     const QString &rootCaption) {
    auto copy = std::make_unique<TFolderMarkTree>();
    const TSelectableNode *root = FindRootNode(tree, rootCaption);
    if (!root)
        return copy;
    std::vector<std::pair<const TSelectableNode *, TFolderMarks::TFolder>> open{
        {root, copy->SetRoot(rootCaption, IsUnmarkedNode(root))}};
    while (!open.empty()) {
        const auto [node, folder] = open.back();
        open.pop_back();
        for (int at = 0; at < node->Count(); ++at) {
            const TSelectableNode *child = node->Item(at);
            // When AddChild returns null the child is not queued, so nothing below it is copied.
            if (const TFolderMarks::TFolder added =
                    copy->AddChild(folder, child->Text(), IsUnmarkedNode(child)))
                open.emplace_back(child, added);
        }
    }
    return copy;
}
