// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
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

// The stamps of many files of one folder, each looked up by its name in the folder opened once:
// the same as FileStampOf for each of them, without walking the folder's path every time.
class TFolderStamps {
public:
    explicit TFolderStamps(const QString &folder);
    ~TFolderStamps();
    TFolderStamps(const TFolderStamps &) = delete;
    TFolderStamps &operator=(const TFolderStamps &) = delete;

    // The stamp of the file of this name (its bytes on the disk) in the folder.
    std::optional<TFileStamp> Of(const QByteArray &name) const;

private:
    int m_fd;
};
