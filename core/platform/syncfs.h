// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Writes everything cached for the file system that holds path (a folder) to its device, so
// that files written there survive the device being unplugged. Returns the system's text for a
// failure, or an empty text.
QString SyncFileSystemOf(const QString &path);
