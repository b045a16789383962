// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tree/selectablenode.h"

#include "app/tree/selectabletreemodel.h"
#include "app/tree/selectedtreeview.h"

// Keeps three things in step for each node: its stored mark, the tallies of its children's
// reported marks, and its state picture. SetSelectionState writes a mark down through the loaded
// subtree, then recounts the ancestors from their tallies, while the model holds back its change
// notices. A parent counts what a child reports, not what it stores, so whatever changes the
// stored mark or the has-children flag must compare the reported mark before and after. Changes
// that a view draws are announced through the model's NoteChanged.
TSelectableNode::TSelectableNode(TSelectableTreeModel *model, TSelectableNode *parent,
                                 const QString &text)
    : FModel(model)
    , FParent(parent)
    , FText(text) {
    // During construction this class's own version runs, not an override's. The node has no
    // position yet, so no notice is sent.
    UpdateStateImage();
}

TSelectableNode::~TSelectableNode() = default;

void TSelectableNode::SetText(const QString &text) {
    if (text == FText)
        return;
    FText = text;
    FModel->NoteChanged(this);
}

TSelectableNode *TSelectableNode::Parent() const {
    // A root's parent is the model's hidden top node, which has no parent itself.
    return FParent && FParent->FParent ? FParent : nullptr;
}

int TSelectableNode::Level() const {
    int level = 0;
    for (const TSelectableNode *node = Parent(); node; node = node->Parent())
        ++level;
    return level;
}

TSelectableNode *TSelectableNode::GetFirstChild() const {
    return FChildren.empty() ? nullptr : FChildren.front().get();
}

TSelectableNode *TSelectableNode::GetNextSibling() const {
    if (!FParent)
        return nullptr;
    const auto next = static_cast<size_t>(FIndex) + 1;
    return next < FParent->FChildren.size() ? FParent->FChildren[next].get() : nullptr;
}

TSelectableNode *TSelectableNode::GetNext() const {
    if (!FChildren.empty())
        return FChildren.front().get();
    // Climbs until an ancestor has a next sibling. With roots A (children a1, a2) and B, a2 has no
    // sibling after it, so the climb tries A and returns B. The hidden top node, which has no
    // parent, ends it.
    for (const TSelectableNode *node = this; node->FParent; node = node->FParent) {
        if (TSelectableNode *sibling = node->GetNextSibling())
            return sibling;
    }
    return nullptr;
}

// The same walk as GetNext, but the climb stops at top, so top's own siblings are not visited.
// This node must be top or lie below it, since nothing else ends the climb.
TSelectableNode *TSelectableNode::NextWithin(const TSelectableNode *top) const {
    if (!FChildren.empty())
        return FChildren.front().get();
    for (const TSelectableNode *node = this; node != top; node = node->FParent) {
        if (TSelectableNode *sibling = node->GetNextSibling())
            return sibling;
    }
    return nullptr;
}

bool TSelectableNode::LiesBelow(const TSelectableNode *ancestor) const {
    if (!ancestor)
        return false;
    for (const TSelectableNode *node = Parent(); node; node = node->Parent()) {
        if (node == ancestor)
            return true;
    }
    return false;
}

void TSelectableNode::SetHasChildren(bool value) {
    if (value == FHasChildren)
        return;
    // The reported mark depends on the flag, and the parent keeps count of reported marks.
    const TSelectionState before = SelectionState();
    // With a stored PartlyMarked, clearing the flag makes the node report Marked, so the parent's
    // marked tally rises by one; PartlyMarked itself is in neither tally.
    FHasChildren = value;
    const TSelectionState after = SelectionState();
    if (before != after && FParent) {
        FParent->TallyChild(before, -1);
        FParent->TallyChild(after, 1);
    }
    // The view reads the expand button again from the change notice.
    FModel->NoteChanged(this);
}

void TSelectableNode::SetUnavailableReason(const QString &reason) {
    if (reason == FUnavailableReason)
        return;
    FUnavailableReason = reason;
    FModel->NoteChanged(this);
}

void TSelectableNode::SetImageIndex(int index) {
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    FModel->NoteChanged(this);
}

void TSelectableNode::SetSelectedIndex(int index) {
    if (index == FSelectedIndex)
        return;
    FSelectedIndex = index;
    FModel->NoteChanged(this);
}

TCustomSelectableTree *TSelectableNode::TreeView() const {
    // A tree makes its model as its own child.
    return qobject_cast<TCustomSelectableTree *>(FModel->QObject::parent());
}

bool TSelectableNode::Expanded() const {
    const TCustomSelectableTree *tree = TreeView();
    return tree && tree->isExpanded(FModel->IndexOf(this));
}

void TSelectableNode::SetExpanded(bool value) {
    if (TCustomSelectableTree *tree = TreeView())
        tree->SetNodeExpanded(this, value);
}

void TSelectableNode::DeleteChildren() {
    if (FChildren.empty())
        return;
    FModel->DeleteChildren(this);
    // A node without children must not stay expanded, or the view would show it without an
    // expand button even when its flag is on. The node being expanded right now is left to
    // the end of its expansion, since its handler may be about to add new children.
    TCustomSelectableTree *tree = TreeView();
    if (tree && tree->FExpandingNode != this) {
        const QModelIndex index = FModel->IndexOf(this);
        if (tree->isExpanded(index))
            tree->collapse(index);
    }
}

TSelectionState TSelectableNode::SelectionState() const {
    if (!FHasChildren && FSelectionState != TSelectionState::Unmarked)
        return TSelectionState::Marked;
    return FSelectionState;
}

void TSelectableNode::SetSelectionState(TSelectionState value) {
    // The comparison is with the reported mark: a node without the has-children flag that stores
    // PartlyMarked already reports Marked, so asking for Marked changes nothing.
    if (value == TSelectionState::PartlyMarked || value == SelectionState())
        return;
    FModel->Hold();
    // This call adjusts the parent's tallies for this node, which StoreInSubtree does not do, as
    // it stores marks only below it. The parent's recount reads those tallies and so has to come
    // last.
    StoreSelectionState(value);
    StoreInSubtree(value);
    if (TSelectableNode *parent = Parent())
        parent->RecountFromChildren();
    FModel->Release();
    // Raised after the recount, so handlers find the final marks in the subtree and in every
    // ancestor.
    Q_EMIT FModel->ChangeSelection(this);
}

void TSelectableNode::StoreInSubtree(TSelectionState value) {
    // One pass over the loaded subtree. Every child in it gets value, so every tally in it is
    // known without looking at the children.
    const bool marked = value == TSelectionState::Marked;
    for (TSelectableNode *node = this; node; node = node->NextWithin(this)) {
        if (node != this)
            node->FSelectionState = value;
        // A marked node with 5 children gets the tallies 5 and 0, an unmarked one 0 and 5. A node
        // without children gets 0 and 0.
        const int count = node->Count();
        node->FMarkedChildren = marked ? count : 0;
        node->FUnmarkedChildren = marked ? 0 : count;
        node->UpdateStateImage();
    }
}

void TSelectableNode::RecountFromChildren() {
    FModel->Hold();
    for (TSelectableNode *node = this; node; node = node->Parent()) {
        const int count = node->Count();
        TSelectionState value = TSelectionState::PartlyMarked;
        // With 3 children, tallies of 3 and 0 give Marked, 0 and 3 Unmarked, 2 and 1 PartlyMarked.
        // A node without children would come out Marked, because 0 equals 0 in this first test.
        if (node->FMarkedChildren == count)
            value = TSelectionState::Marked;
        else if (node->FUnmarkedChildren == count)
            value = TSelectionState::Unmarked;
        // Updates the parent's tallies before the loop moves up to the parent and reads them.
        node->StoreSelectionState(value);
        node->UpdateStateImage();
    }
    FModel->Release();
}

void TSelectableNode::StoreSelectionState(TSelectionState value) {
    const TSelectionState before = SelectionState();
    FSelectionState = value;
    const TSelectionState after = SelectionState();
    // A change that leaves the reported mark alone, such as PartlyMarked to Marked while the flag
    // is off, must not move the tallies.
    if (before != after && FParent) {
        FParent->TallyChild(before, -1);
        FParent->TallyChild(after, 1);
    }
}

// A PartlyMarked child is counted in neither tally, which keeps both below the child count and so
// makes the parent PartlyMarked.
void TSelectableNode::TallyChild(TSelectionState reported, int delta) {
    if (reported == TSelectionState::Marked)
        FMarkedChildren += delta;
    else if (reported == TSelectionState::Unmarked)
        FUnmarkedChildren += delta;
}

void TSelectableNode::UpdateStateImage() {
    SetStateIndex(FModel->MultiSelect() ? static_cast<int>(FSelectionState) + 1 : -1);
}

void TSelectableNode::SetStateIndex(int index) {
    if (index == FStateIndex)
        return;
    FStateIndex = index;
    if (FIndex >= 0)
        FModel->NoteChanged(this);
}
