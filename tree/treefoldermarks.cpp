/*
 * Looks up folders of a selectable tree by name: Root gives the starting node, Child goes down one
 * level per call, and IsLeftOut tests the node reached.
 */
#include "tree/treefoldermarks.h"

#include "tree/selectedtreeview.h"
#include "tree/sourcetree.h"

TTreeFolderMarks::TTreeFolderMarks(const TSelectableTree &tree)
    : m_tree(tree) {}

TTreeFolderMarks::~TTreeFolderMarks() = default;

TFolderMarks::TFolder TTreeFolderMarks::Root(const QString &rootCaption) const {
    return FindRootNode(m_tree, rootCaption);
}

TFolderMarks::TFolder TTreeFolderMarks::Child(TFolder parent, const QString &name) const {
    const auto *node = static_cast<const TSelectableNode *>(parent);
    // A reference, so the lookup built on a node's first visit stays in the map for later calls.
    std::unique_ptr<TChildLookup> &lookup = m_lookups[node];
    if (!lookup)
        lookup = std::make_unique<TChildLookup>(node);
    return lookup->Find(name);
}

bool TTreeFolderMarks::IsLeftOut(TFolder folder) const {
    return IsUnmarkedNode(static_cast<const TSelectableNode *>(folder));
}
