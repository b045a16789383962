// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/focusring.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace {

// Paints one kind of ring for three drawing requests. A focus frame is replaced by it, while
// button panels and item view frames are first painted by the base style and then ringed if their
// option has the focus flag. Other drawing passes to the base style unchanged.
constexpr int RingWidth = 2;

void DrawRing(const QStyleOption &option, QPainter &painter, int inset) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The Active group is fixed here, whatever colour group the option has.
    QPen pen(option.palette.color(QPalette::Active, QPalette::Highlight), RingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the rectangle's edge: half a pen inside keeps it all on the control.
    const int in = inset + RingWidth / 2;
    // Inset 0 moves each side in by 0 + 2 / 2 = 1 pixel; inset 1 moves it by 2, which leaves a
    // pixel of the button's edge outside the ring.
    painter.drawRect(option.rect.adjusted(in, in, -in, -in));
    painter.restore();
}

bool HasFocus(const QStyleOption &option) {
    return option.state.testFlag(QStyle::State_HasFocus);
}

} // namespace

void TFocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const {
    if (element == PE_FrameFocusRect && option && painter) {
        DrawRing(*option, *painter, 0);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // A button draws its focus as part of its panel, often as faintly as its edge.
    if ((element == PE_PanelButtonCommand || element == PE_PanelButtonTool) && option && painter &&
        HasFocus(*option))
        DrawRing(*option, *painter, 1);
}

void TFocusRingStyle::drawControl(ControlElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_ShapedFrame && option && painter && HasFocus(*option) &&
        qobject_cast<const QAbstractItemView *>(widget))
        DrawRing(*option, *painter, 0);
}

void InstallFocusRingStyle() {
    if (qobject_cast<TFocusRingStyle *>(QApplication::style()))
        return;
    // The proxy gets a name, not the current style object, because setStyle() deletes the style it
    // replaces.
    QApplication::setStyle(new TFocusRingStyle(QApplication::style()->name()));
}
