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

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class TCustomSelectableTree;
class TSelectableTreeModel;
class TSelectableTreeDelegate;

// A node's mark, in one unsigned byte.
enum class TSelectionState : quint8 {
    Unmarked = 0,     // the node and all its loaded descendants are unmarked
    PartlyMarked = 1, // its children are neither all marked nor all unmarked
    Marked = 2,       // the node and all its loaded descendants are marked
};

// One node of a TCustomSelectableTree. Nodes are made and owned by their tree: create them with
// TCustomSelectableTree::AddRoot / AddChild, remove them with DeleteChildren or Clear.
class TSelectableNode {
public:
    virtual ~TSelectableNode();
    TSelectableNode(const TSelectableNode &) = delete;
    TSelectableNode &operator=(const TSelectableNode &) = delete;

    // --- Structure -------------------------------------------------------------------------

    TCustomSelectableTree *TreeView() const { return FTree; }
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

    // Node pictures, as indexes into the tree's ImageList(): ImageIndex is shown normally,
    // SelectedIndex while the node is the tree's current node. -1 shows no picture.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int index);

    // Expanded state. Expanding raises the tree's Expanding signal first (see there); a node
    // that has no child node after it is not expanded.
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
    // for this node.
    void SetSelectionState(TSelectionState value);
    // The state picture index: stored mark + 1 while the tree's MultiSelect is on (1 unmarked,
    // 2 partly marked, 3 marked), -1 while it is off (no picture).
    int StateIndex() const { return FStateIndex; }
    // Recomputes this node's stored mark from its children's reported marks (all Marked:
    // Marked; else all Unmarked: Unmarked; else PartlyMarked), then its parent's, up to the
    // root. Raises no event and does not touch descendants.
    void RecountFromChildren();
    // Sets the state picture index from the stored mark and the tree's MultiSelect.
    virtual void UpdateStateImage();

protected:
    // For overrides of UpdateStateImage.
    void SetStateIndex(int index);

    // The stored mark.
    TSelectionState FSelectionState = TSelectionState::Unmarked;

private:
    friend class TCustomSelectableTree;
    friend class TSelectableTreeModel;

    TSelectableNode(TCustomSelectableTree *tree, TSelectableNode *parent, const QString &text);

    // Stores a mark and keeps the parent's tally of its children's reported marks.
    void StoreSelectionState(TSelectionState value);
    // Stores value in every node of this subtree; the subtree's tallies follow.
    void StoreInSubtree(TSelectionState value);
    void TallyChild(TSelectionState reported, int delta);
    // The next node in pre-order that lies below top, or null.
    TSelectableNode *NextWithin(const TSelectableNode *top) const;

    TCustomSelectableTree *FTree;
    TSelectableNode *FParent; // the hidden top node for a root
    std::vector<std::unique_ptr<TSelectableNode>> FChildren;
    QString FText;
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

// The tree view. Nodes are TSelectableNodes held by an item model of the tree's own. While
// MultiSelect is on, a node's state picture is also its check state in that model
// (Qt::CheckStateRole: Unchecked, PartiallyChecked, Checked), which assistive technology reads,
// and the picture is the style's tri-state check indicator drawn from it. Setting the check
// state through the model goes through SetSelectionState (see TSelectableTreeModel::setData).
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

    // The node pictures (ImageIndex and SelectedIndex refer to them).
    const QList<QIcon> &ImageList() const { return FImageList; }
    void SetImageList(const QList<QIcon> &images);

    // --- Marks -----------------------------------------------------------------------------

    // Whether the state pictures are shown and the marks can be changed by the mouse.
    // Switching it off hides the pictures; the marks stay and show again when switched on.
    bool MultiSelect() const { return FMultiSelect; }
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
    friend class TSelectableTreeModel;

    TSelectableTreeModel *Model() const { return FModel; }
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
    QList<QIcon> FImageList;
    bool FMultiSelect = false;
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
