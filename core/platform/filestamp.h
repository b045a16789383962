// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What tells that a file changed without reading it: its size and its modification time.
struct TFileStamp {
    qint64 Bytes = 0;
    qint64 ModifiedNs = 0; // nanoseconds since the epoch

    friend bool operator==(const TFileStamp &, const TFileStamp &) = default;
};

// The stamp of the file a path names (following links); nothing when it cannot be read.
std::optional<TFileStamp> FileStampOf(const QString &path);
