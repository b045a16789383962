// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filegriddelegate.h"

#include "app/filelistmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

namespace {

// Decides how the cells of the file tables are laid out, when a name needs a tooltip, and how wide
// the number column has to be. Painting and CellToolTip both prepare their option through
// initStyleOption, so the tooltip measures the same text in the same font as the one drawn.
// CellTextMargins serves the tooltip's fit test and the column width alike, so both reckon with
// the same margins.
const QStyle *StyleOf(const QWidget *widget) {
    return widget ? widget->style() : QApplication::style();
}

// The room a cell's text takes beside the text itself: the style's margin on either side.
int CellTextMargins(const QWidget *widget) {
    return 2 * (StyleOf(widget)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1);
}

} // namespace

void TFileGridDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == ColSize)
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    if (index.column() == ColName)
        option->textElideMode = Qt::ElideMiddle;
}

QString TFileGridDelegate::CellToolTip(const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const {
    if (index.column() != ColName)
        return {};
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QStyle *style = StyleOf(opt.widget);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    // The style's text rectangle still includes the margins: with a focus margin of 2 pixels, 2 *
    // (2 + 1) = 6 pixels of it are not for text.
    const int room = textRect.width() - CellTextMargins(opt.widget);
    if (opt.fontMetrics.horizontalAdvance(opt.text) <= room)
        return {};
    return opt.text;
}

bool TFileGridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                  const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = CellToolTip(option, index);
    // A tip still showing from a neighbouring cell has to go when this one needs none.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

int NumberColumnWidth(const QTableView &grid, int rowCount) {
    const QFontMetrics metrics(grid.font());
    int digitWidth = 0;
    // Digits may differ in width in a proportional font, so the widest one stands for all.
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        digitWidth = std::max(digitWidth, metrics.horizontalAdvance(QChar(digit)));
    // An empty table counts as one row; 1000 rows need 4 digits.
    const int digits = static_cast<int>(QString::number(std::max(rowCount, 1)).size());
    // One more pixel for the grid line.
    const int forNumbers = digits * digitWidth + CellTextMargins(&grid) + 1;
    return std::max(forNumbers, HeaderTextWidth(grid, ColNumber));
}

int HeaderTextWidth(const QTableView &grid, int column) {
    return grid.horizontalHeader()->sectionSizeHint(column);
}
