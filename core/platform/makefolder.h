// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ioresult.h"

#include <QString>

// Makes a folder and every missing folder above it. Fails, with the system's reason, when the
// folder is not there afterwards.
TResult<void> MakeFolderWithParents(const QString &path);
