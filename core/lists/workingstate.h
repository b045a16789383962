// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The values that every part of the main window shares for the whole run.
struct TWorkingState {
    QString ProgramDir; // the current directory at start; "data.ini" lives here
    QString SourceDir;  // the folder to scan, a full path
    QString TargetDir;  // the destination folder, a full path
};
