// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Draws the nodes of the selectable tree with the style's item view look: the state picture
// is the style's tri-state check indicator, drawn where the node has a check state.

#include <QStyledItemDelegate>

class TSelectableTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the check indicator of index is drawn within option.rect; empty when it has none.
    QRect CheckRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // The tree changes marks by its own rules, so the delegate toggles nothing, by mouse or
    // keyboard. It only takes a double click on the check indicator, so that the view does
    // not also expand or collapse the node.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
