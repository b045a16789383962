// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// Fitting a window onto the screens, whatever their number, size and scale factor.

// A window's frame (the outer rectangle, title bar included) fitted onto the available
// areas of the screens. The frame counts as on a screen while enough of its title bar lies
// on that screen's area to take hold of it; a frame on no screen (a monitor since removed)
// is centred on the fallback area. Its size is shrunk to the area it ends up on, and a side
// that had to shrink is moved into that area; a frame that fits keeps its position.
QRect FitFrameOnScreens(const QRect &frame, const QList<QRect> &areas, const QRect &fallback);

// The window's inner geometry (position of the frame, inner size) fitted onto the screens
// of the system: the fallback is the screen the window is on now. The window's decoration is
// taken from its frame, known once the window has been shown.
QRect FitWindowOnScreens(const QWidget &window, const QRect &geometry);

// The inner size of a window shrunk so that its frame fits the area.
QSize SizeWithinArea(const QSize &size, const QSize &decoration, const QSize &area);
