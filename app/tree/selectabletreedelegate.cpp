// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tree/selectabletreedelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

// Finds where a node's check indicator lies and claims the double clicks that land on it.
// CheckRect fills a copy of the option from the index first, since the feature flag it tests comes
// from the model's check state; editorEvent uses the resulting rectangle as its hit test.
QRect TSelectableTreeDelegate::CheckRect(const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator))
        return {};
    // The same style call that places the indicator when the item is painted.
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
}

bool TSelectableTreeDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                          const QStyleOptionViewItem &option,
                                          const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A node without a check state has an empty rectangle, which contains no point, so its double
    // click is left to the view.
    return CheckRect(option, index).contains(mouse->position().toPoint());
}
