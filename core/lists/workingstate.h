// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// The values that every part of the main window shares for the whole run.
struct TWorkingState {
    QString ProgramDir;      // the current directory at start; "data.ini" lives here
    QString SourceDir;       // the folder to scan, a full path
    QString TargetDir;       // the destination folder, a full path
    qint32 FileCount = 0;    // data rows of the full list
    double FullListMB = 0.0; // total of the full list in megabytes
    double CopyListMB = 0.0; // total of the copy list in megabytes
};
