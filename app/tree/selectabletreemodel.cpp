// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tree/selectabletreemodel.h"

#include "core/platform/pathcodec.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <functional>

// Presents the nodes as a one-column item model in which each index carries its node's pointer and
// the invalid index stands for FTop, the hidden parent of the roots. NoteChanged collects changed
// nodes, and SendChanges turns them into dataChanged signals for runs of neighbouring rows, at
// once or when the last hold is released. The collected entries are plain node pointers, so
// removing or reordering nodes first sends them, and Clear discards them. A node's FIndex must
// match its place in the parent whenever views can ask, because indexes are built from it.
TSelectableTreeModel::TSelectableTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , FTop(this, nullptr, QString()) {}

TSelectableTreeModel::~TSelectableTreeModel() = default;

TSelectableNode *TSelectableTreeModel::AppendNode(TSelectableNode *parent, const QString &text) {
    std::unique_ptr<TSelectableNode> node(new TSelectableNode(this, parent, text));
    // Taken before the node is pushed, so it is the place the node will get: after 3 children the
    // new one has position 3.
    node->FIndex = parent->Count();
    TSelectableNode *added = node.get();
    parent->FChildren.push_back(std::move(node));
    // Every child has to be in its parent's tallies from the start, or a later recount would
    // compare them with a child count they do not add up to.
    parent->TallyChild(added->SelectionState(), 1);
    return added;
}

TSelectableNode *TSelectableTreeModel::AddChild(TSelectableNode *parent, const QString &text) {
    if (!parent)
        parent = &FTop;
    const int row = parent->Count();
    beginInsertRows(IndexOf(parent), row, row);
    TSelectableNode *added = AppendNode(parent, text);
    endInsertRows();
    // Left until the insertion has ended, since setting the flag may send a change notice, which
    // must not go out between begin and end. The hidden top node needs no flag: hasChildren()
    // counts the roots instead.
    if (parent != &FTop)
        parent->SetHasChildren(true);
    return added;
}

void TSelectableTreeModel::AddChildren(TSelectableNode *parent, const QStringList &texts) {
    // An empty list would announce a row range whose last row lies before its first.
    if (texts.isEmpty())
        return;
    if (!parent)
        parent = &FTop;
    const int first = parent->Count();
    // One announcement covers the whole batch: 3 texts added to 4 children become rows 4 to 6.
    beginInsertRows(IndexOf(parent), first, first + static_cast<int>(texts.size()) - 1);
    parent->FChildren.reserve(parent->FChildren.size() + static_cast<size_t>(texts.size()));
    for (const QString &text : texts)
        AppendNode(parent, text);
    endInsertRows();
    if (parent != &FTop)
        parent->SetHasChildren(true);
}

void TSelectableTreeModel::DeleteChildren(TSelectableNode *node) {
    if (node->FChildren.empty())
        return;
    // Waiting notices may name nodes that are about to go; notices that come up during the
    // removal (the view moving its current node) wait until it is over.
    SendChanges();
    Hold();
    // While this is set, SetCurrentNode queues no notice for the node that stops being current, as
    // it may be one of those destroyed here.
    FRemoving = true;
    beginRemoveRows(IndexOf(node), 0, node->Count() - 1);
    node->FChildren.clear();
    // No children are left to count. The node's own stored mark stays as it is.
    node->FMarkedChildren = 0;
    node->FUnmarkedChildren = 0;
    endRemoveRows();
    FRemoving = false;
    Release();
}

void TSelectableTreeModel::RemoveChildrenIf(
    TSelectableNode *node, const std::function<bool(const TSelectableNode *)> &gone) {
    auto &children = node->FChildren;
    std::vector<std::pair<int, int>> runs; // first and last position of each run
    // All runs are found before anything is removed: if children 1, 2 and 5 of 7 are to go, the
    // runs are (1, 2) and (5, 5). A run's first child is put to gone twice, so gone must give the
    // same answer both times.
    for (int at = 0; at < node->Count();) {
        if (!gone(children[static_cast<size_t>(at)].get())) {
            ++at;
            continue;
        }
        const int first = at;
        while (at < node->Count() && gone(children[static_cast<size_t>(at)].get()))
            ++at;
        runs.emplace_back(first, at - 1);
    }
    if (runs.empty())
        return;
    SendChanges();
    Hold();
    FRemoving = true;
    // From the last run to the first, so that the children moved up after each removal are
    // only those after it. Views look at the children when each removal ends, so their
    // positions are right by then.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows(IndexOf(node), run->first, run->second);
        const auto first = children.begin() + run->first;
        const auto last = children.begin() + run->second + 1;
        // The tallies are corrected while the children still exist, because their reported marks
        // are needed for it.
        for (auto child = first; child != last; ++child)
            node->TallyChild((*child)->SelectionState(), -1);
        children.erase(first, last);
        // In the example above, removing 5 moves child 6 to position 5; removing 1 and 2 then
        // moves the children at 3, 4 and 5 to 1, 2 and 3.
        for (int at = run->first; at < node->Count(); ++at)
            children[static_cast<size_t>(at)]->FIndex = at;
        endRemoveRows();
    }
    FRemoving = false;
    if (node->Count() > 0) {
        node->RecountFromChildren();
    } else {
        // A node left without children cannot go through RecountFromChildren, which would turn
        // even an Unmarked one into Marked. Only PartlyMarked, which needs children to mean
        // anything, is replaced here; the other two marks stay.
        if (node->FSelectionState == TSelectionState::PartlyMarked)
            node->StoreSelectionState(TSelectionState::Marked);
        node->UpdateStateImage();
        // The node's own recount was skipped, so the one for its ancestors has to be started from
        // here.
        if (TSelectableNode *above = node->Parent())
            above->RecountFromChildren();
    }
    Release();
}

// Each entry of order is the old position of the child that goes there: A, B, C with the order 2,
// 0, 1 becomes C, A, B. Only the length is checked, so the caller must name each position exactly
// once; a position named twice would yield a null child the second time.
void TSelectableTreeModel::OrderChildren(TSelectableNode *parent, const std::vector<int> &order) {
    if (!parent)
        parent = &FTop;
    auto &children = parent->FChildren;
    if (order.size() != children.size())
        return;
    // Waiting notices name rows as they stand now.
    SendChanges();
    const QList<QPersistentModelIndex> parents{QPersistentModelIndex(IndexOf(parent))};
    Q_EMIT layoutAboutToBeChanged(parents, VerticalSortHint);
    std::vector<std::unique_ptr<TSelectableNode>> ordered;
    ordered.reserve(children.size());
    for (const int at : order)
        ordered.push_back(std::move(children[static_cast<size_t>(at)]));
    children = std::move(ordered);
    for (int at = 0; at < parent->Count(); ++at)
        children[static_cast<size_t>(at)]->FIndex = at;
    // Views remember such things as expanded and selected rows by persistent indexes, so these
    // must follow their nodes. The node pointer inside an index stays valid and its FIndex is
    // already the new row. Indexes of deeper nodes need no change, since their rows count within
    // their own parent.
    QModelIndexList from;
    QModelIndexList to;
    for (const QModelIndex &index : persistentIndexList()) {
        auto *node = static_cast<TSelectableNode *>(index.internalPointer());
        if (node->FParent == parent && index.row() != node->FIndex) {
            from << index;
            to << createIndex(node->FIndex, index.column(), node);
        }
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged(parents, VerticalSortHint);
}

void TSelectableTreeModel::Clear() {
    FRemoving = true;
    beginResetModel();
    // The waiting notices are dropped, not sent, as the nodes they name are about to be destroyed.
    FChanged.clear();
    FTop.FChildren.clear();
    FTop.FMarkedChildren = 0;
    FTop.FUnmarkedChildren = 0;
    endResetModel();
    FChanged.clear();
    FRemoving = false;
}

QModelIndex TSelectableTreeModel::IndexOf(const TSelectableNode *node) const {
    // The hidden top node is turned into the invalid index, which is how Qt names the root of a
    // model.
    if (!node || node == &FTop)
        return {};
    return createIndex(node->FIndex, 0, const_cast<TSelectableNode *>(node));
}

TSelectableNode *TSelectableTreeModel::NodeOf(const QModelIndex &index) const {
    // The pointer in another model's index would not be a node, so the model is checked before the
    // cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TSelectableNode *>(index.internalPointer());
}

void TSelectableTreeModel::NoteChanged(TSelectableNode *node) {
    // A node not inserted yet is announced by its insertion.
    if (node->FIndex < 0 || node == &FTop)
        return;
    // The flag keeps a node from being listed twice, however often it changes during a hold,
    // without searching the list.
    if (!node->FChangePending) {
        node->FChangePending = true;
        FChanged.push_back(node);
    }
    if (FHold == 0)
        SendChanges();
}

void TSelectableTreeModel::SetMultiSelect(bool value) {
    if (value == FMultiSelect)
        return;
    // Set before the walk, because UpdateStateImage reads it. The hold gathers the notices of all
    // nodes into one sending.
    FMultiSelect = value;
    Hold();
    for (TSelectableNode *node = FTop.GetFirstChild(); node; node = node->GetNext())
        node->UpdateStateImage();
    Release();
}

TSelectableNode *TSelectableTreeModel::CurrentNode() const {
    return NodeOf(FCurrent);
}

void TSelectableTreeModel::SetCurrentNode(TSelectableNode *node) {
    TSelectableNode *previous = CurrentNode();
    if (node == previous)
        return;
    // A null node gives an invalid index, which means that no node is current.
    FCurrent = IndexOf(node);
    // Both change their pictures. While nodes are being removed the previous one may be about
    // to go, and a notice for it would outlive it.
    if (previous && !FRemoving)
        NoteChanged(previous);
    if (node)
        NoteChanged(node);
}

void TSelectableTreeModel::Release() {
    // Holds nest: SetSelectionState holds while RecountFromChildren holds again, so the count goes
    // from 2 to 1 without sending and only the outer release sends. A release without a hold does
    // nothing.
    if (FHold > 0 && --FHold == 0)
        SendChanges();
}

void TSelectableTreeModel::SendChanges() {
    if (FChanged.empty())
        return;
    std::vector<TSelectableNode *> changed;
    // The list is taken over and the flags are cleared before any signal goes out, so a handler
    // that changes a node again queues a fresh notice and does not disturb the loop below.
    changed.swap(FChanged);
    for (TSelectableNode *node : changed)
        node->FChangePending = false;
    // Many notices at once: let the view lay itself out again later instead of looking up
    // every changed row among its laid-out rows now.
    constexpr size_t ManyChanges = 256;
    if (changed.size() > ManyChanges)
        Q_EMIT ManyRowsChanging();
    std::sort(changed.begin(), changed.end(),
              [](const TSelectableNode *a, const TSelectableNode *b) {
                  // Nodes of one parent come together in row order. std::less gives unrelated
                  // pointers a consistent order, which a plain comparison does not promise.
                  return a->FParent != b->FParent ? std::less<>()(a->FParent, b->FParent)
                                                  : a->FIndex < b->FIndex;
              });
    size_t first = 0;
    while (first < changed.size()) {
        size_t last = first;
        // A dataChanged range must lie under one parent and have no gaps here: changed rows 2, 3,
        // 4 and 7 give two signals, 2 to 4 and 7 alone.
        while (last + 1 < changed.size() && changed[last + 1]->FParent == changed[first]->FParent &&
               changed[last + 1]->FIndex == changed[last]->FIndex + 1)
            ++last;
        Q_EMIT dataChanged(IndexOf(changed[first]), IndexOf(changed[last]));
        first = last + 1;
    }
}

QVariant TSelectableTreeModel::CheckStateOf(int stateIndex) {
    switch (stateIndex) {
    case 1:
        return static_cast<int>(Qt::Unchecked);
    case 2:
        return static_cast<int>(Qt::PartiallyChecked);
    case 3:
        return static_cast<int>(Qt::Checked);
    default:
        // An invalid value tells the delegate that the node has no check state, so no indicator is
        // drawn.
        return {};
    }
}

QModelIndex TSelectableTreeModel::index(int row, int column, const QModelIndex &parent) const {
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    // Roots are asked for with an invalid parent, which stands for the hidden top node.
    const TSelectableNode *node = parent.isValid() ? NodeOf(parent) : &FTop;
    if (!node || row >= node->Count())
        return {};
    return IndexOf(node->Item(row));
}

QModelIndex TSelectableTreeModel::parent(const QModelIndex &child) const {
    const TSelectableNode *node = NodeOf(child);
    if (!node)
        return {};
    // For a root this passes the hidden top node, which IndexOf turns into the invalid index that
    // views expect.
    return IndexOf(node->FParent);
}

int TSelectableTreeModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return FTop.Count();
    if (parent.column() != 0)
        return 0;
    const TSelectableNode *node = NodeOf(parent);
    return node ? node->Count() : 0;
}

int TSelectableTreeModel::columnCount(const QModelIndex &) const {
    return 1;
}

bool TSelectableTreeModel::hasChildren(const QModelIndex &parent) const {
    if (!parent.isValid())
        return FTop.Count() > 0;
    if (parent.column() != 0)
        return false;
    const TSelectableNode *node = NodeOf(parent);
    // May be true while rowCount() is 0: the flag alone gives the node an expand button before its
    // children are loaded.
    return node && (node->FHasChildren || node->Count() > 0);
}

QVariant TSelectableTreeModel::data(const QModelIndex &index, int role) const {
    const TSelectableNode *node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ForDisplay(node->FText);
    case Qt::DecorationRole: {
        const int picture =
            FCurrent.internalPointer() == node ? node->FSelectedIndex : node->FImageIndex;
        // An index of -1, or one beyond the list, shows no picture.
        if (picture >= 0 && picture < FImageList.size())
            return FImageList.at(picture);
        return {};
    }
    case Qt::CheckStateRole:
        return CheckStateOf(node->FStateIndex);
    case Qt::ToolTipRole:
        if (!node->FUnavailableReason.isEmpty())
            return node->FUnavailableReason;
        return {};
    case Qt::ForegroundRole:
        // Greyed as a disabled text is, though the node stays selectable to show its tooltip.
        if (!node->FUnavailableReason.isEmpty())
            return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    default:
        return {};
    }
}

bool TSelectableTreeModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    TSelectableNode *node = NodeOf(index);
    // The state index is positive only while MultiSelect is on, so without it no mark can be set
    // through the model.
    if (!node || role != Qt::CheckStateRole || node->FStateIndex <= 0)
        return false;
    bool ok = false;
    const int state = value.toInt(&ok);
    if (!ok)
        return false;
    switch (state) {
    case Qt::Checked:
        // SetSelectionState queues the change notices itself, for the subtree and the ancestors
        // too, so no dataChanged is emitted here. True is returned even if the node already had
        // the mark.
        node->SetSelectionState(TSelectionState::Marked);
        return true;
    case Qt::Unchecked:
        node->SetSelectionState(TSelectionState::Unmarked);
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags TSelectableTreeModel::flags(const QModelIndex &index) const {
    const TSelectableNode *node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The same condition as in setData(), so a node is offered as checkable exactly when a check
    // would be accepted.
    if (node->FStateIndex > 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}
