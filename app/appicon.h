// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The application's icon: the icon theme's one of the application id when installed, else
// the pictures built into the program (the same drawing, 16 to 256 pixels).
QIcon ApplicationIcon();
