// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

class QTableView;

// Draws the cells of the two file tables: sizes right-aligned, and a name too long for its
// cell elided in the middle (so that the file's own name stays visible) with its full path
// as the cell's tooltip.
class TFileGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The tooltip of a cell drawn with this option: the full path of a name that does not fit
    // its cell, otherwise nothing.
    QString CellToolTip(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The width that the number column needs for the numbers of rows 1 to rowCount, or for its
// header if that is wider.
int NumberColumnWidth(const QTableView &grid, int rowCount);
// The width that a column's header text needs.
int HeaderTextWidth(const QTableView &grid, int column);
