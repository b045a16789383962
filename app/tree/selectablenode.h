// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The nodes of the selectable tree and their three-valued marks. The nodes belong to the
// tree's item model (TSelectableTreeModel), which tells its views of every change; they reach
// the tree view itself only for what the view alone keeps, their expanded state.

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class TCustomSelectableTree;
class TSelectableTreeModel;

// A node's mark, in one unsigned byte.
enum class TSelectionState : quint8 {
    Unmarked = 0,     // the node and all its loaded descendants are unmarked
    PartlyMarked = 1, // its children are neither all marked nor all unmarked
    Marked = 2,       // the node and all its loaded descendants are marked
};

// One node of a selectable tree. Nodes are made and owned by the tree's model: create them with
// TCustomSelectableTree::AddRoot / AddChild (or the model's AddChild), remove them with
// DeleteChildren or Clear.
class TSelectableNode {
public:
    virtual ~TSelectableNode();
    TSelectableNode(const TSelectableNode &) = delete;
    TSelectableNode &operator=(const TSelectableNode &) = delete;

    // --- Structure -------------------------------------------------------------------------

    // The tree view showing the node's model, or null for a model that no tree made.
    TCustomSelectableTree *TreeView() const;
    // The caption.
    const QString &Text() const { return FText; }
    void SetText(const QString &text);
    // The parent node; null for a root.
    TSelectableNode *Parent() const;
    // Position among its siblings, from 0.
    int Index() const { return FIndex; }
    // Depth: 0 for a root.
    int Level() const;
    // Number of child nodes.
    int Count() const { return static_cast<int>(FChildren.size()); }
    // The child at position index (0 <= index < Count()).
    TSelectableNode *Item(int index) const { return FChildren[static_cast<size_t>(index)].get(); }
    // The first child, or null.
    TSelectableNode *GetFirstChild() const;
    // The next sibling, or null.
    TSelectableNode *GetNextSibling() const;
    // The node after this one in depth-first pre-order over the whole tree, or null at the end.
    TSelectableNode *GetNext() const;
    // True when ancestor is this node's parent, grandparent, ... (never for the node itself).
    bool LiesBelow(const TSelectableNode *ancestor) const;

    // The has-children flag: whether the node shows an expand button although it may have no
    // child node loaded yet. Adding a child turns it on; it can be set and cleared at any time.
    // A node with child nodes always shows its expand button.
    bool HasChildren() const { return FHasChildren; }
    void SetHasChildren(bool value);

    // Why the node's folder cannot be used (it is not there), shown as its tooltip while the
    // node is drawn greyed; empty for a usable node.
    const QString &UnavailableReason() const { return FUnavailableReason; }
    void SetUnavailableReason(const QString &reason);

    // Node pictures, as indexes into the model's ImageList() (the tree's): ImageIndex is shown
    // normally, SelectedIndex while the node is the current node. -1 shows no picture.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int index);

    // Expanded state. Expanding raises the tree's Expanding signal first (see there); a node
    // that has no child node after it is not expanded. Without a tree view no node is
    // expanded and SetExpanded does nothing.
    bool Expanded() const;
    void SetExpanded(bool value);

    // Removes every child node (and their descendants). The has-children flag stays as it is;
    // the node is collapsed, unless it is the node being expanded right now.
    void DeleteChildren();

    // --- Marks -----------------------------------------------------------------------------

    // The reported mark: a node whose has-children flag is off and whose stored mark is not
    // Unmarked reports Marked; every other node reports its stored mark.
    TSelectionState SelectionState() const;
    // Sets the mark (Unmarked or Marked; PartlyMarked is never requested and is ignored).
    // Does nothing when the node already reports that mark. Otherwise stores it in the node
    // and all its loaded descendants, recounts every ancestor and raises ChangeSelection once,
    // for this node (the model's ChangeSelection, which the tree passes on as its own).
    void SetSelectionState(TSelectionState value);
    // The state picture index: stored mark + 1 while MultiSelect is on (1 unmarked, 2 partly
    // marked, 3 marked), -1 while it is off (no picture).
    int StateIndex() const { return FStateIndex; }
    // Recomputes this node's stored mark from its children's reported marks (all Marked:
    // Marked; else all Unmarked: Unmarked; else PartlyMarked), then its parent's, up to the
    // root. Raises no event and does not touch descendants.
    void RecountFromChildren();
    // Sets the state picture index from the stored mark and the model's MultiSelect.
    virtual void UpdateStateImage();

protected:
    // For overrides of UpdateStateImage.
    void SetStateIndex(int index);

    // The stored mark.
    TSelectionState FSelectionState = TSelectionState::Unmarked;

private:
    friend class TCustomSelectableTree;
    friend class TSelectableTreeModel;

    TSelectableNode(TSelectableTreeModel *model, TSelectableNode *parent, const QString &text);

    // Stores a mark and keeps the parent's tally of its children's reported marks.
    void StoreSelectionState(TSelectionState value);
    // Stores value in every node of this subtree; the subtree's tallies follow.
    void StoreInSubtree(TSelectionState value);
    void TallyChild(TSelectionState reported, int delta);
    // The next node in pre-order that lies below top, or null.
    TSelectableNode *NextWithin(const TSelectableNode *top) const;

    TSelectableTreeModel *FModel; // the owner
    TSelectableNode *FParent;     // the hidden top node for a root
    std::vector<std::unique_ptr<TSelectableNode>> FChildren;
    QString FText;
    QString FUnavailableReason;
    int FIndex = -1; // position in the parent, -1 until inserted
    int FImageIndex = -1;
    int FSelectedIndex = -1;
    int FStateIndex = -1;
    // How many children report Marked and how many report Unmarked, so that a recount does
    // not walk the children.
    int FMarkedChildren = 0;
    int FUnmarkedChildren = 0;
    bool FHasChildren = false;
    bool FChangePending = false; // a change notice for this node waits to be sent
};
