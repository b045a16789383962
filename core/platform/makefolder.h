// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Makes a folder and every missing folder above it. Returns an empty text when the folder is
// there afterwards, otherwise the system's text for why it could not be made.
QString MakeFolderWithParents(const QString &path);
