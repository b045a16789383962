// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

// The application's title: the caption of message boxes and the task bar's name.
inline QString AppTitle() {
    return QCoreApplication::translate("Application", "Ведалир");
}
