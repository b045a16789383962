// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ioresult.h"

#include <QString>

// Writes everything cached for the file system that holds path (a folder) to its device, so
// that files written there survive the device being unplugged. Fails with the system's reason.
TResult<void> SyncFileSystemOf(const QString &path);
