// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The selectable tree: a tree view whose every node carries a three-valued mark, shown as a
// check box (the node's state picture) in front of the node. Marking or unmarking a node does
// the same to all its loaded descendants, and every ancestor then shows whether all, none or
// some of its children are marked. The control knows nothing of what its nodes stand for.
//
// In the control's own words a marked node is a "selected" one (MultiSelect, ChangeSelection,
// SelectAll). The marks have nothing to do with the view's current node (the highlighted one),
// which is left to QTreeView.

#include "app/tree/selectablenode.h"

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include <functional>
#include <vector>

class QAction;
class TSelectableTreeModel;
class TSelectableTreeDelegate;

// The tree view. Nodes are TSelectableNodes held by an item model of the tree's own. While
// MultiSelect is on, a node's state picture is also its check state in that model
// (Qt::CheckStateRole: Unchecked, PartiallyChecked, Checked), which assistive technology reads,
// and the picture is the style's tri-state check indicator drawn from it. Setting the check
// state through the model goes through SetSelectionState (see TSelectableTreeModel::setData).
// The model does not know the view: the view hands it the pictures, MultiSelect and its
// current node, and answers the model's signals.
class TCustomSelectableTree : public QTreeView {
    Q_OBJECT
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)

public:
    explicit TCustomSelectableTree(QWidget *parent = nullptr);
    ~TCustomSelectableTree() override;

    // --- Nodes -----------------------------------------------------------------------------

    // Removes every node.
    void Clear();
    // Adds a root after the existing ones.
    TSelectableNode *AddRoot(const QString &text);
    // Adds a child after parent's existing children (a root when parent is null) and turns
    // the parent's has-children flag on. The new node is Unmarked, and parent's mark does not
    // change until something sets the new node's mark.
    TSelectableNode *AddChild(TSelectableNode *parent, const QString &text);
    // Adds a child for each text, in their order, as AddChild would one after another, but
    // with one notice to the view for them all. Nothing happens for no texts.
    void AddChildren(TSelectableNode *parent, const QStringList &texts);
    // Removes the children of parent for which gone is true, with their subtrees. The parent
    // is recounted from the children left, and its ancestors with it; a parent left without
    // children keeps its own mark (a partly marked one becomes marked, as it reports with no
    // children) and is collapsed.
    void RemoveChildren(TSelectableNode *parent,
                        const std::function<bool(const TSelectableNode *)> &gone);
    // Puts the children of parent (the roots when it is null) in a new order: order holds
    // their present positions, in the order they take. Marks, expanded nodes and the current
    // node stay with their nodes. Nothing happens unless order has a position for each child.
    void OrderChildren(TSelectableNode *parent, const std::vector<int> &order);
    // The first root, or null in an empty tree.
    TSelectableNode *GetFirstNode() const;
    int RootCount() const;

    // Batch update: between BeginUpdate and the matching EndUpdate the tree is not drawn and
    // the model's change notices are gathered and sent at the end. The calls nest.
    void BeginUpdate();
    void EndUpdate();

    // The current node (the highlighted one), or null.
    TSelectableNode *CurrentNode() const;
    void SetCurrentNode(TSelectableNode *node);

    // The node at a point of the viewport, or null.
    TSelectableNode *NodeAt(const QPoint &pos) const;
    // The node's state picture as drawn, in viewport coordinates; empty when the node shows
    // none (MultiSelect off, or the node not laid out).
    QRect StatePictureRect(const TSelectableNode *node) const;

    QModelIndex IndexOfNode(const TSelectableNode *node) const;
    TSelectableNode *NodeOfIndex(const QModelIndex &index) const;

    // The node pictures (ImageIndex and SelectedIndex refer to them), kept by the model.
    const QList<QIcon> &ImageList() const;
    void SetImageList(const QList<QIcon> &images);

    // --- Marks -----------------------------------------------------------------------------

    // Whether the state pictures are shown and the marks can be changed by the mouse.
    // Switching it off hides the pictures; the marks stay and show again when switched on.
    bool MultiSelect() const;
    void SetMultiSelect(bool value);

    // Marks (unmarks) every root and with it the whole tree.
    void SelectAll();
    void UnSelectAll();
    // SetSelectionState(value) on every root in order.
    void SetRootsSelection(TSelectionState value);

    // The built-in popup menu with "Отметить все" and "Снять все пометки".
    QMenu *SelectionMenu() const { return FSelectionMenu; }
    // The menu shown on a context-menu request, or null (then the request goes to the parent).
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu);

public Q_SLOTS:
    // Runs each time the built-in menu is about to show: "Отметить все" is enabled exactly
    // when some root is not marked, "Снять все пометки" when some root is not unmarked.
    void PopupMenuPopup();
    void SelectAllMenuItemClick();
    void UnSelectAllMenuItemClick();

Q_SIGNALS:
    // The user is about to change marks (a click or Space on a state picture, the popup's
    // items): a receiver connected directly may still change the tree first, though not
    // remove nodes.
    void MarksAboutToChange();
    // A node's mark was set by SetSelectionState (on it, not on an ancestor).
    void ChangeSelection(TSelectableNode *node);
    // Raised before a node expands, whether the user expands it (expand button, Right, Plus
    // or Asterisk key, double click) or the program does (SetExpanded, QTreeView::expand).
    // Connect directly: the handler may delete and add the node's children and change its
    // has-children flag, and the expansion then proceeds with the children it left. A node
    // left without children is not expanded (it keeps an expand button only if its flag is
    // on). The handler must not delete the node itself.
    // On SetExpanded the signal comes before the view knows of the expansion. When the view
    // expands a node itself it comes from the view's expanded signal, ahead of every other
    // receiver and before anything is drawn. QTreeView::expandAll, expandRecursively and
    // expandToDepth expand whole levels inside the view's layout pass: do not use them on a
    // tree whose handler changes nodes (Asterisk goes through SetExpanded node by node).
    void Expanding(TSelectableNode *node);

protected:
    void DoChangeSelection(TSelectableNode *node);

    // A press on a state picture toggles the node's mark, with any button; so does the second
    // press of a double click. A press elsewhere leaves the marks alone. Space toggles the
    // current node's mark the same way.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    bool FDefaultPopup = false;

private:
    friend class TSelectableNode;

    void RelayoutLater() { scheduleDelayedItemsLayout(); }
    void SetNodeExpanded(TSelectableNode *node, bool value);
    void RaiseExpanding(TSelectableNode *node);
    void ViewExpanded(const QModelIndex &index);
    void ExpandSubtree(TSelectableNode *top);
    void ToggleAt(const QPoint &pos);
    void Toggle(TSelectableNode *node);

    TSelectableTreeModel *FModel = nullptr;
    TSelectableTreeDelegate *FDelegate = nullptr;
    QMenu *FSelectionMenu = nullptr;
    QAction *FSelectAllMenuItem = nullptr;
    QAction *FUnSelectAllMenuItem = nullptr;
    QPointer<QMenu> FPopupMenu;
    int FUpdateCount = 0;
    bool FInDoubleClick = false;
    // The node whose Expanding handler runs now, and the node the program is expanding.
    TSelectableNode *FExpandingNode = nullptr;
    TSelectableNode *FProgramExpanding = nullptr;
};

// The selectable tree as placed on a form: adds DefaultPopup.
class TSelectableTree : public TCustomSelectableTree {
    Q_OBJECT
    Q_PROPERTY(bool DefaultPopup READ DefaultPopup WRITE SetDefaultPopup)

public:
    explicit TSelectableTree(QWidget *parent = nullptr);

    // Writing true attaches the built-in menu as the popup menu at once. Writing false only
    // clears the flag: a menu already attached stays attached.
    bool DefaultPopup() const { return FDefaultPopup; }
    void SetDefaultPopup(bool value);
};
