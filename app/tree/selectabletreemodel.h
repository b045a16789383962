// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The item model of the selectable tree. It owns the nodes (below a hidden top node
// whose children are the roots) and shows one column: the caption, the node picture and,
// while MultiSelect is on, the mark as the check state. It knows no view: what it shows is
// kept here (the pictures, the current node, MultiSelect), set by whoever shows it, and what
// a view should do about its changes comes as signals.

#include "app/tree/selectablenode.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>

#include <functional>
#include <vector>

class TSelectableTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit TSelectableTreeModel(QObject *parent = nullptr);
    ~TSelectableTreeModel() override;

    // The hidden node above the roots.
    TSelectableNode *TopNode() { return &FTop; }
    const TSelectableNode *TopNode() const { return &FTop; }

    // Adds a child after parent's children (a root when parent is null) and turns the
    // parent's has-children flag on.
    TSelectableNode *AddChild(TSelectableNode *parent, const QString &text);
    // Adds a child for each text in turn, as AddChild does, with one insertion notice.
    void AddChildren(TSelectableNode *parent, const QStringList &texts);
    void DeleteChildren(TSelectableNode *node);
    // Puts the children of parent in a new order: order holds their present positions, in
    // the order they take. The views' persistent indexes follow the nodes.
    void OrderChildren(TSelectableNode *parent, const std::vector<int> &order);
    // Removes the children of node for which gone is true, with their subtrees, one notice
    // for each run of neighbouring ones. The node is recounted from the children left, and its
    // ancestors with it; a node left without children keeps its own mark (a partly marked one
    // becomes marked, as it reports with no children).
    void RemoveChildrenIf(TSelectableNode *node,
                          const std::function<bool(const TSelectableNode *)> &gone);
    void Clear();

    QModelIndex IndexOf(const TSelectableNode *node) const;
    TSelectableNode *NodeOf(const QModelIndex &index) const;

    // A node's shown data changed. Notices are gathered while held and sent as one
    // dataChanged per run of neighbouring siblings when the last hold ends.
    void NoteChanged(TSelectableNode *node);
    void Hold() { ++FHold; }
    void Release();
    void SendChanges();
    // True while nodes are being removed.
    bool Removing() const { return FRemoving; }

    // Whether the marks show as state pictures and check states. Switching it updates every
    // node's state picture; the marks stay.
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);

    // The node pictures (the nodes' ImageIndex and SelectedIndex refer to them). Setting them
    // sends no change notice: whoever sets them lays the view out again.
    const QList<QIcon> &ImageList() const { return FImageList; }
    void SetImageList(const QList<QIcon> &images) { FImageList = images; }

    // The node shown with its SelectedIndex picture, kept by the view in step with its current
    // node; null when none. A node removed stops being it.
    TSelectableNode *CurrentNode() const;
    void SetCurrentNode(TSelectableNode *node);

    // Maps the state picture index to a check state: 1 Unchecked, 2 PartiallyChecked,
    // 3 Checked; no check state (no picture) otherwise.
    static QVariant CheckStateOf(int stateIndex);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    using QObject::parent;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Setting the check state sets the node's mark like a press on its state picture:
    // Checked marks it, Unchecked unmarks it (each through SetSelectionState, so the subtree
    // and the ancestors follow and ChangeSelection is raised when the mark changes).
    // PartiallyChecked is refused, since a partial mark only results from the children.
    // Refused as well while MultiSelect is off.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // A node's mark was set by SetSelectionState (on it, not on an ancestor).
    void ChangeSelection(TSelectableNode *node);
    // Comes before the dataChanged notices of a batch too large for a view to look up row by
    // row: a view had better lay itself out again later.
    void ManyRowsChanging();

private:
    // Adds a child at the end of the parent's children, without telling the views.
    TSelectableNode *AppendNode(TSelectableNode *parent, const QString &text);

    // Before FTop: the top node reads it when it is made.
    bool FMultiSelect = false;
    TSelectableNode FTop;
    QList<QIcon> FImageList;
    QPersistentModelIndex FCurrent;
    std::vector<TSelectableNode *> FChanged; // nodes with a notice waiting, each once
    int FHold = 0;
    bool FRemoving = false;
};
