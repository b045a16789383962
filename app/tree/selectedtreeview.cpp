// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tree/selectedtreeview.h"

#include "app/tree/selectabletreedelegate.h"
#include "app/tree/selectabletreemodel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>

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
            [this](const QModelIndex &current) { FModel->SetCurrentNode(NodeOfIndex(current)); });
    connect(FModel, &TSelectableTreeModel::ChangeSelection, this,
            &TCustomSelectableTree::DoChangeSelection);
    connect(FModel, &TSelectableTreeModel::ManyRowsChanging, this,
            &TCustomSelectableTree::RelayoutLater);

    FSelectionMenu = new QMenu(this);
    FSelectionMenu->setObjectName(QStringLiteral("SelectionMenu"));
    FSelectAllMenuItem = FSelectionMenu->addAction(tr("Отметить все"));
    FSelectAllMenuItem->setObjectName(QStringLiteral("SelectAllMenuItem"));
    FUnSelectAllMenuItem = FSelectionMenu->addAction(tr("Снять все пометки"));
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
    return FModel->AddChild(parent, text);
}

void TCustomSelectableTree::AddChildren(TSelectableNode *parent, const QStringList &texts) {
    FModel->AddChildren(parent, texts);
}

void TCustomSelectableTree::RemoveChildren(
    TSelectableNode *parent, const std::function<bool(const TSelectableNode *)> &gone) {
    if (!parent)
        return;
    const int before = parent->Count();
    FModel->RemoveChildrenIf(parent, gone);
    // A node left without children must not stay expanded.
    if (before == 0 || parent->Count() > 0)
        return;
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

const QList<QIcon> &TCustomSelectableTree::ImageList() const {
    return FModel->ImageList();
}

void TCustomSelectableTree::SetImageList(const QList<QIcon> &images) {
    FModel->SetImageList(images);
    scheduleDelayedItemsLayout();
    viewport()->update();
}

bool TCustomSelectableTree::MultiSelect() const {
    return FModel->MultiSelect();
}

void TCustomSelectableTree::SetMultiSelect(bool value) {
    if (value == MultiSelect())
        return;
    BeginUpdate();
    FModel->SetMultiSelect(value);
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
    Q_EMIT MarksAboutToChange();
    SelectAll();
}

void TCustomSelectableTree::UnSelectAllMenuItemClick() {
    Q_EMIT MarksAboutToChange();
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
    // The mark the user sees decides, whatever the tree's owner does before the change.
    const TSelectionState wanted = node->SelectionState() == TSelectionState::Marked
                                       ? TSelectionState::Unmarked
                                       : TSelectionState::Marked;
    Q_EMIT MarksAboutToChange();
    node->SetSelectionState(wanted);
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
