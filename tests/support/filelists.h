// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// A file of a list made for a test: its full path and its size in bytes.
using TTestFile = std::pair<QString, qint64>;

// A list of the given files in this order, in a store of their own; files of one folder (the
// path up to its last "/") share the store's folder, as after a scan.
TFileList MakeFileList(const std::vector<TTestFile> &files);
TFileList MakeFileList(std::initializer_list<TTestFile> files);
// The same with every file of the given size.
TFileList MakeFileList(const QStringList &paths, qint64 bytes = 1000);

// The paths of a list, in list order.
QStringList PathsOf(const TFileList &list);
