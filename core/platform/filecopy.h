// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class TWriteBehind;

// The outcome of copying one file without ever replacing an existing one.
struct TFileCopyResult {
    enum Outcome {
        Copied,       // the target now holds a full copy of the source
        TargetExists, // a file of that name was already there and was left alone
        Failed,       // nothing was left under the target's name; Reason tells why
        Cancelled,    // the progress function asked to stop; nothing was left behind
    };
    Outcome outcome = Failed;
    QString Reason; // the system's text for a failure, empty otherwise
};

// Which of the system's facilities a copy may use. Every one is allowed normally; tests switch
// some off to reach the fallbacks that other file systems need.
struct TFileCopyMethods {
    bool CopyFileRange = true;   // in-kernel copy between files
    bool SendFile = true;        // in-kernel copy from a file to a descriptor
    bool RenameNoReplace = true; // an atomic move that refuses to replace
    bool HardLink = true;        // a link under the final name, then the temporary name gone
    bool Placeholder = true;     // the final name made empty first, then the file moved over it
    // Tests step in here, between the empty file under the final name and the move over it, to
    // play another program that takes the name meanwhile.
    std::function<void()> AfterPlaceholder;
};

// Copies source to target, never replacing a file that exists under target's name, not even one
// that another program creates while the copy runs. The data goes into a temporary file in the
// target's folder first and gets the final name only when it is complete, so a copy that fails
// part-way (a full disk, a vanished source, a name the file system refuses) leaves no file under
// the final name; the temporary file is removed on any failure. While it is written, the
// temporary file is locked (flock), so that RemoveStaleTemporaryFiles of another run leaves it. The
// source's modification time is kept where the file system allows it.
//
// progress, when given, is told the bytes copied so far after every few megabytes of data;
// when it returns false the copy stops there, its temporary file is removed and the result
// is Cancelled. writeBehind, when given, is asked to start the device's write of each piece
// copied.
using TCopyProgressFunction = std::function<bool(qint64 bytesCopied)>;
TFileCopyResult CopyFileNoReplace(const QString &source, const QString &target,
                                  const TFileCopyMethods &methods = {},
                                  const TCopyProgressFunction &progress = {},
                                  TWriteBehind *writeBehind = nullptr);

// Creates a new temporary file of the program's own in the open folder (a hidden name,
// ".vedalir-<random>.part", chosen so that it clashes with no listed file) and opens it for
// writing, locked for as long as it is open. Returns the descriptor and the name, or -1 with
// errno set.
int CreateLockedTemporaryFile(int dirFd, QByteArray &name);

// How a complete temporary file took its final name.
enum class TNameTaking {
    Taken,       // it has the name; the temporary name is gone
    NameExists,  // a file of that name was there and was left alone
    Unsupported, // the file system offers no way: another is needed
    Failed,      // error tells why
};

// Gives a complete temporary file in the open folder its final name, never in place of a file of
// that name, not even one made meanwhile: an atomic move that refuses to replace, else a hard link
// and the temporary name removed, else (exFAT through FUSE has neither) an empty file made
// exclusively under the final name and the temporary file moved over it, only while that name is
// still the empty file made here. A way that the file system refuses is not tried again on it
// while the process runs. Unless Taken, the temporary file is still there and no file made here
// is left under the final name; a process killed between the two steps of the last way leaves
// an empty file there, which a later copy takes for a file that is in the way and leaves alone.
TNameTaking TakeNameNoReplace(int dirFd, const QByteArray &temporaryName, const QByteArray &name,
                              int &error, const TFileCopyMethods &methods = {});

// Removes from the folder the temporary files that a copy killed part-way left behind (a power
// cut, a killed process): files named as CreateLockedTemporaryFile names them that no process
// holds locked. Nothing else is touched, not even a file of such a name that is not a regular
// file. Returns how many were removed.
int RemoveStaleTemporaryFiles(const QString &folder);
