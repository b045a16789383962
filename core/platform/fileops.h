// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// Small file operations for code outside this folder that works on descriptors and names of its
// own: a converted file written straight into a descriptor, the files of the conversion cache.

// Writes all of data to the open file, again after an interruption; returns 0 or the system's
// error.
int WriteAllToFile(int fd, const char *data, qint64 size);

// The size of the open file in bytes; -1 with errno set when the system does not tell.
qint64 SizeOfOpenFile(int fd);

// Moves the position of the open file; whence is SEEK_SET, SEEK_CUR or SEEK_END. The new
// position, or -1 with errno set.
qint64 SeekInOpenFile(int fd, qint64 offset, int whence);

// A second descriptor of the same open file, or -1 with errno set.
int DuplicateDescriptor(int fd);

// Opens a folder for the calls below that work relative to it: a descriptor to be closed by the
// caller (TFd), or -1 with errno set.
int OpenFolder(const QString &folder);

// True when anything has the name in the open folder; a symbolic link counts itself, not what
// it points to.
bool NameIsTakenIn(int dirFd, const QByteArray &name);

// Removes the name from the open folder; a failure is not told.
void RemoveNameIn(int dirFd, const QByteArray &name);

// Removes the file the path names; false with errno set on failure.
bool RemoveFileAt(const QString &path);

// What the system tells of the file a path names (following links).
struct TFileStatus {
    bool Regular = false;
    qint64 Bytes = 0;
    qint64 ModifiedSeconds = 0;     // since the epoch
    qint64 ModifiedNanoseconds = 0; // within that second, 0 to 999999999
};

// The status of the file the path names; nothing, and the system's error in error, when it
// cannot be read.
std::optional<TFileStatus> FileStatusOf(const QString &path, int &error);

// Sets the file's access time to now, as the system's clock tells it when this is called, and
// leaves its modification time alone: two files marked one after the other keep their order even
// where the file system's own clock moves in coarse steps. A failure is not told.
void MarkAccessedNow(const QString &path);

// A regular file of a folder, by its name on the disk.
struct TFolderFile {
    QByteArray Name;
    qint64 Bytes = 0;
    qint64 AccessedNs = 0; // the access time, in nanoseconds since the epoch
};

// The regular files of the folder whose names accept takes, in the order the disk gives them;
// symbolic links are not followed (a link is no regular file). Empty when the folder cannot be
// read.
std::vector<TFolderFile> RegularFilesIn(const QString &folder, bool (*accept)(const char *name));
