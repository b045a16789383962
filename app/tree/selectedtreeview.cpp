// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tree/selectedtreeview.h"

#include "app/tree/selectabletreedelegate.h"
#include "app/tree/selectabletreemodel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>

// --- TSelectableNode ------------------------------------------------------------------------

TSelectableNode::TSelectableNode(TCustomSelectableTree *tree, TSelectableNode *parent,
                                 const QString &text)
    : FTree(tree)
    , FParent(parent)
    , FText(text) {
    UpdateStateImage();
}

TSelectableNode::~TSelectableNode() = default;

void TSelectableNode::SetText(const QString &text) {
    if (text == FText)
        return;
    FText = text;
    FTree->Model()->NoteChanged(this);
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
    for (const TSelectableNode *node = this; node->FParent; node = node->FParent) {
        if (TSelectableNode *sibling = node->GetNextSibling())
            return sibling;
    }
    return nullptr;
}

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
    FHasChildren = value;
    const TSelectionState after = SelectionState();
    if (before != after && FParent) {
        FParent->TallyChild(before, -1);
        FParent->TallyChild(after, 1);
    }
    // The view reads the expand button again from the change notice.
    FTree->Model()->NoteChanged(this);
}

void TSelectableNode::SetImageIndex(int index) {
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    FTree->Model()->NoteChanged(this);
}

void TSelectableNode::SetSelectedIndex(int index) {
    if (index == FSelectedIndex)
        return;
    FSelectedIndex = index;
    FTree->Model()->NoteChanged(this);
}

bool TSelectableNode::Expanded() const {
    return FTree->isExpanded(FTree->IndexOfNode(this));
}

void TSelectableNode::SetExpanded(bool value) {
    FTree->SetNodeExpanded(this, value);
}

void TSelectableNode::DeleteChildren() {
    if (FChildren.empty())
        return;
    FTree->Model()->DeleteChildren(this);
    // A node without children must not stay expanded, or the view would show it without an
    // expand button even when its flag is on. The node being expanded right now is left to
    // the end of its expansion, since its handler may be about to add new children.
    if (FTree->FExpandingNode != this) {
        const QModelIndex index = FTree->IndexOfNode(this);
        if (FTree->isExpanded(index))
            FTree->collapse(index);
    }
}

TSelectionState TSelectableNode::SelectionState() const {
    if (!FHasChildren && FSelectionState != TSelectionState::Unmarked)
        return TSelectionState::Marked;
    return FSelectionState;
}

void TSelectableNode::SetSelectionState(TSelectionState value) {
    if (value == TSelectionState::PartlyMarked || value == SelectionState())
        return;
    TSelectableTreeModel *model = FTree->Model();
    model->Hold();
    StoreSelectionState(value);
    StoreInSubtree(value);
    if (TSelectableNode *parent = Parent())
        parent->RecountFromChildren();
    model->Release();
    FTree->DoChangeSelection(this);
}

void TSelectableNode::StoreInSubtree(TSelectionState value) {
    // One pass over the loaded subtree. Every child in it gets value, so every tally in it is
    // known without looking at the children.
    const bool marked = value == TSelectionState::Marked;
    for (TSelectableNode *node = this; node; node = node->NextWithin(this)) {
        if (node != this)
            node->FSelectionState = value;
        const int count = node->Count();
        node->FMarkedChildren = marked ? count : 0;
        node->FUnmarkedChildren = marked ? 0 : count;
        node->UpdateStateImage();
    }
}

void TSelectableNode::RecountFromChildren() {
    TSelectableTreeModel *model = FTree->Model();
    model->Hold();
    for (TSelectableNode *node = this; node; node = node->Parent()) {
        const int count = node->Count();
        TSelectionState value = TSelectionState::PartlyMarked;
        if (node->FMarkedChildren == count)
            value = TSelectionState::Marked;
        else if (node->FUnmarkedChildren == count)
            value = TSelectionState::Unmarked;
        node->StoreSelectionState(value);
        node->UpdateStateImage();
    }
    model->Release();
}

void TSelectableNode::StoreSelectionState(TSelectionState value) {
    const TSelectionState before = SelectionState();
    FSelectionState = value;
    const TSelectionState after = SelectionState();
    if (before != after && FParent) {
        FParent->TallyChild(before, -1);
        FParent->TallyChild(after, 1);
    }
}

void TSelectableNode::TallyChild(TSelectionState reported, int delta) {
    if (reported == TSelectionState::Marked)
        FMarkedChildren += delta;
    else if (reported == TSelectionState::Unmarked)
        FUnmarkedChildren += delta;
}

void TSelectableNode::UpdateStateImage() {
    SetStateIndex(FTree->MultiSelect() ? static_cast<int>(FSelectionState) + 1 : -1);
}

void TSelectableNode::SetStateIndex(int index) {
    if (index == FStateIndex)
        return;
    FStateIndex = index;
    if (FIndex >= 0)
        FTree->Model()->NoteChanged(this);
}

// --- TCustomSelectableTree ------------------------------------------------------------------

TCustomSelectableTree::TCustomSelectableTree(QWidget *parent)
    : QTreeView(parent) {
    FModel = new TSelectableTreeModel(this);
    FDelegate = new TSelectableTreeDelegate(this);
    setModel(FModel);
    setItemDelegate(FDelegate);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // Expansion must be over when the view's expanded signal comes, not after an animation.
    setAnimated(false);

    connect(this, &QTreeView::expanded, this, &TCustomSelectableTree::ViewExpanded);
    // The node picture depends on whether the node is the current one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (TSelectableNode *node = NodeOfIndex(previous); node && !FModel->Removing())
                    FModel->NoteChanged(node);
                if (TSelectableNode *node = NodeOfIndex(current))
                    FModel->NoteChanged(node);
            });

    FSelectionMenu = new QMenu(this);
    FSelectionMenu->setObjectName(QStringLiteral("SelectionMenu"));
    FSelectAllMenuItem = FSelectionMenu->addAction(QStringLiteral("Отметить все"));
    FSelectAllMenuItem->setObjectName(QStringLiteral("SelectAllMenuItem"));
    FUnSelectAllMenuItem = FSelectionMenu->addAction(QStringLiteral("Снять все пометки"));
    FUnSelectAllMenuItem->setObjectName(QStringLiteral("UnSelectAllMenuItem"));
    connect(FSelectAllMenuItem, &QAction::triggered, this,
            &TCustomSelectableTree::SelectAllMenuItemClick);
    connect(FUnSelectAllMenuItem, &QAction::triggered, this,
            &TCustomSelectableTree::UnSelectAllMenuItemClick);
    connect(FSelectionMenu, &QMenu::aboutToShow, this, &TCustomSelectableTree::PopupMenuPopup);
}

TCustomSelectableTree::~TCustomSelectableTree() {
    // Drop the nodes while the view is still whole; it falls back to an empty model.
    disconnect(selectionModel(), nullptr, this, nullptr);
    disconnect(this, &QTreeView::expanded, this, nullptr);
    delete FModel;
}

void TCustomSelectableTree::Clear() {
    FModel->Clear();
}

TSelectableNode *TCustomSelectableTree::AddRoot(const QString &text) {
    return AddChild(nullptr, text);
}

TSelectableNode *TCustomSelectableTree::AddChild(TSelectableNode *parent, const QString &text) {
    TSelectableNode *node = FModel->AddChild(parent, text);
    if (parent)
        parent->SetHasChildren(true);
    return node;
}

void TCustomSelectableTree::AddChildren(TSelectableNode *parent, const QStringList &texts) {
    if (texts.isEmpty())
        return;
    FModel->AddChildren(parent, texts);
    if (parent)
        parent->SetHasChildren(true);
}

void TCustomSelectableTree::RemoveChildren(
    TSelectableNode *parent, const std::function<bool(const TSelectableNode *)> &gone) {
    if (!parent)
        return;
    const int before = parent->Count();
    FModel->RemoveChildrenIf(parent, gone);
    if (parent->Count() == before)
        return;
    if (parent->Count() > 0) {
        parent->RecountFromChildren();
        return;
    }
    FModel->Hold();
    if (parent->FSelectionState == TSelectionState::PartlyMarked)
        parent->StoreSelectionState(TSelectionState::Marked);
    parent->UpdateStateImage();
    if (TSelectableNode *above = parent->Parent())
        above->RecountFromChildren();
    FModel->Release();
    const QModelIndex index = IndexOfNode(parent);
    if (isExpanded(index))
        collapse(index);
}

void TCustomSelectableTree::OrderChildren(TSelectableNode *parent, const std::vector<int> &order) {
    FModel->OrderChildren(parent, order);
}

TSelectableNode *TCustomSelectableTree::GetFirstNode() const {
    return FModel->TopNode()->GetFirstChild();
}

int TCustomSelectableTree::RootCount() const {
    return FModel->TopNode()->Count();
}

void TCustomSelectableTree::BeginUpdate() {
    if (FUpdateCount++ == 0)
        setUpdatesEnabled(false);
    FModel->Hold();
}

void TCustomSelectableTree::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    FModel->Release();
    if (--FUpdateCount == 0)
        setUpdatesEnabled(true);
}

TSelectableNode *TCustomSelectableTree::CurrentNode() const {
    return NodeOfIndex(currentIndex());
}

void TCustomSelectableTree::SetCurrentNode(TSelectableNode *node) {
    setCurrentIndex(IndexOfNode(node));
}

TSelectableNode *TCustomSelectableTree::NodeAt(const QPoint &pos) const {
    return NodeOfIndex(indexAt(pos));
}

QRect TCustomSelectableTree::StatePictureRect(const TSelectableNode *node) const {
    if (!node || node->StateIndex() <= 0)
        return {};
    const QModelIndex index = IndexOfNode(node);
    const QRect item = visualRect(index);
    if (!item.isValid())
        return {};
    // The option the view paints the item with.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = item;
    return FDelegate->CheckRect(option, index);
}

QModelIndex TCustomSelectableTree::IndexOfNode(const TSelectableNode *node) const {
    return FModel->IndexOf(node);
}

TSelectableNode *TCustomSelectableTree::NodeOfIndex(const QModelIndex &index) const {
    return FModel->NodeOf(index);
}

void TCustomSelectableTree::SetImageList(const QList<QIcon> &images) {
    FImageList = images;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TCustomSelectableTree::SetMultiSelect(bool value) {
    if (value == FMultiSelect)
        return;
    FMultiSelect = value;
    BeginUpdate();
    for (TSelectableNode *node = GetFirstNode(); node; node = node->GetNext())
        node->UpdateStateImage();
    EndUpdate();
}

void TCustomSelectableTree::SelectAll() {
    SetRootsSelection(TSelectionState::Marked);
}

void TCustomSelectableTree::UnSelectAll() {
    SetRootsSelection(TSelectionState::Unmarked);
}

void TCustomSelectableTree::SetRootsSelection(TSelectionState value) {
    for (TSelectableNode *node = GetFirstNode(); node; node = node->GetNextSibling())
        node->SetSelectionState(value);
}

void TCustomSelectableTree::SetPopupMenu(QMenu *menu) {
    FPopupMenu = menu;
}

void TCustomSelectableTree::PopupMenuPopup() {
    FSelectAllMenuItem->setEnabled(false);
    FUnSelectAllMenuItem->setEnabled(false);
    for (TSelectableNode *node = GetFirstNode(); node; node = node->GetNextSibling()) {
        const TSelectionState state = node->SelectionState();
        if (state != TSelectionState::Marked)
            FSelectAllMenuItem->setEnabled(true);
        if (state != TSelectionState::Unmarked)
            FUnSelectAllMenuItem->setEnabled(true);
    }
}

void TCustomSelectableTree::SelectAllMenuItemClick() {
    SelectAll();
}

void TCustomSelectableTree::UnSelectAllMenuItemClick() {
    UnSelectAll();
}

void TCustomSelectableTree::DoChangeSelection(TSelectableNode *node) {
    Q_EMIT ChangeSelection(node);
}

void TCustomSelectableTree::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    QTreeView::mousePressEvent(event);
    // The view's double-click handling may pass the event on as a press; the double click
    // toggles once for itself.
    if (!FInDoubleClick)
        ToggleAt(pos);
}

void TCustomSelectableTree::mouseDoubleClickEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    {
        const QScopedValueRollback<bool> inDoubleClick(FInDoubleClick, true);
        QTreeView::mouseDoubleClickEvent(event);
    }
    ToggleAt(pos);
}

void TCustomSelectableTree::ToggleAt(const QPoint &pos) {
    TSelectableNode *node = NodeAt(pos);
    if (!node || !StatePictureRect(node).contains(pos))
        return;
    Toggle(node);
}

void TCustomSelectableTree::Toggle(TSelectableNode *node) {
    node->SetSelectionState(node->SelectionState() == TSelectionState::Marked
                                ? TSelectionState::Unmarked
                                : TSelectionState::Marked);
}

void TCustomSelectableTree::contextMenuEvent(QContextMenuEvent *event) {
    if (!FPopupMenu) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    FPopupMenu->popup(event->globalPos());
    event->accept();
}

void TCustomSelectableTree::keyPressEvent(QKeyEvent *event) {
    // Space on the current node does what a press on its state picture does.
    if (event->key() == Qt::Key_Space) {
        TSelectableNode *node = CurrentNode();
        if (node && node->StateIndex() > 0) {
            Toggle(node);
            event->accept();
            return;
        }
    }
    // The view would expand the subtree inside its own layout pass; expand it node by node
    // instead, so that each node is loaded by its Expanding handler before it opens.
    if (event->key() == Qt::Key_Asterisk && itemsExpandable()) {
        if (TSelectableNode *node = CurrentNode()) {
            ExpandSubtree(node);
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void TCustomSelectableTree::ExpandSubtree(TSelectableNode *top) {
    BeginUpdate();
    for (TSelectableNode *node = top; node; node = node->NextWithin(top)) {
        if (node->HasChildren() || node->Count() > 0)
            node->SetExpanded(true);
    }
    EndUpdate();
}

void TCustomSelectableTree::SetNodeExpanded(TSelectableNode *node, bool value) {
    if (!IndexOfNode(node).isValid())
        return;
    if (!value) {
        collapse(IndexOfNode(node));
        return;
    }
    // A handler that expands its own node asks for the expansion already under way.
    if (isExpanded(IndexOfNode(node)) || node == FExpandingNode)
        return;
    RaiseExpanding(node);
    if (node->Count() == 0)
        return; // nothing to open
    const QScopedValueRollback<TSelectableNode *> expanding(FProgramExpanding, node);
    expand(IndexOfNode(node));
}

void TCustomSelectableTree::RaiseExpanding(TSelectableNode *node) {
    const QScopedValueRollback<TSelectableNode *> expanding(FExpandingNode, node);
    Q_EMIT Expanding(node);
}

void TCustomSelectableTree::ViewExpanded(const QModelIndex &index) {
    // The view expands a node by the mouse, the keyboard or its own expand(); it has laid the
    // node out but nothing is drawn yet, and this connection comes before any other. Children
    // added by the handler are laid out again before the next paint.
    TSelectableNode *node = NodeOfIndex(index);
    if (!node || node == FProgramExpanding)
        return;
    RaiseExpanding(node);
    if (node->Count() == 0)
        collapse(IndexOfNode(node));
}

// --- TSelectableTree ------------------------------------------------------------------------

TSelectableTree::TSelectableTree(QWidget *parent)
    : TCustomSelectableTree(parent) {}

void TSelectableTree::SetDefaultPopup(bool value) {
    FDefaultPopup = value;
    if (value)
        SetPopupMenu(SelectionMenu());
}
