// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The strip at the top of a frame that the title bar takes, and how much of it must lie on
// a screen for the user to take hold of the window.
constexpr int TitleStripHeight = 24;
constexpr int MinHoldWidth = 48;
constexpr int MinHoldHeight = 8;

bool TitleBarOn(const QRect &frame, const QRect &area) {
    const QRect strip(frame.left(), frame.top(), frame.width(),
                      std::min(frame.height(), TitleStripHeight));
    const QRect held = strip.intersected(area);
    return held.width() >= std::min(strip.width(), MinHoldWidth) &&
           held.height() >= std::min(strip.height(), MinHoldHeight) && !held.isEmpty();
}

// One side of the frame: shrunk to the area's extent and, when it had to shrink, moved
// into the area.
void FitSide(int &start, int &length, int areaStart, int areaLength) {
    if (length <= areaLength)
        return;
    length = std::max(areaLength, 1);
    start = areaStart;
}

} // namespace

QRect FitFrameOnScreens(const QRect &frame, const QList<QRect> &areas, const QRect &fallback) {
    const auto on = std::find_if(areas.begin(), areas.end(),
                                 [&](const QRect &a) { return TitleBarOn(frame, a); });
    const QRect area = on != areas.end() ? *on : fallback;
    int left = frame.left();
    int top = frame.top();
    int width = frame.width();
    int height = frame.height();
    FitSide(left, width, area.left(), area.width());
    FitSide(top, height, area.top(), area.height());
    if (on == areas.end()) {
        left = area.left() + (area.width() - width) / 2;
        top = area.top() + (area.height() - height) / 2;
    }
    return {left, top, width, height};
}

QSize SizeWithinArea(const QSize &size, const QSize &decoration, const QSize &area) {
    return size.boundedTo((area - decoration).expandedTo(QSize(1, 1)));
}

QRect FitWindowOnScreens(const QWidget &window, const QRect &geometry) {
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    const QScreen *current = window.screen();
    if (!current)
        current = QGuiApplication::primaryScreen();
    if (!current)
        return geometry;
    const QSize decoration =
        (window.frameGeometry().size() - window.size()).expandedTo(QSize(0, 0));
    const QRect frame(geometry.topLeft(), geometry.size() + decoration);
    const QRect fitted = FitFrameOnScreens(frame, areas, current->availableGeometry());
    return {fitted.topLeft(), fitted.size() - decoration};
}
