// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// What reading a small file of the program's own (a settings file) came to.
enum class TReadFileOutcome {
    Read,       // the whole file is in the content
    Missing,    // there is no file of that name
    Unreadable, // it is there but cannot be opened or read
    Refused, // it is not a regular file (a FIFO, a device, a folder), or it is larger than allowed
};

// Reads a regular file of at most maxBytes bytes. Whatever the name stands for, the call never
// waits: a FIFO or a device is refused without being read, and a file that grows beyond the
// limit while it is read is refused too.
TReadFileOutcome ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray &content);

// Writes the whole content into a save file open for writing and commits it, checking the
// write, the flush and the file's error first: a save file can otherwise commit a cut-off file
// on a full disk. On any failure it gives the file up (a file of that name keeps what it held)
// and returns false.
bool CommitWholeContent(QSaveFile &file, const QByteArray &content);

// Writes the content over an existing regular file where it stands, for a file whose folder
// takes no new file (no temporary file can be made beside it). The room for the new content
// is reserved first, so a full disk fails before a byte of the file changes; then every write,
// the cut to the new length and the flush to the disk are checked. False on any failure.
bool OverwriteFileInPlace(const QString &path, const QByteArray &content);
