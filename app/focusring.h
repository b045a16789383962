// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// The application's style with a focus ring that a keyboard user finds at a glance: a solid
// line in the highlight colour around the control that has the focus, and around a list or a
// tree while it has the focus (their selection looks the same with and without it).
class TFocusRingStyle final : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

// Puts the style on the application, over the style it has; once is enough.
void InstallFocusRingStyle();
