// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fixtures on the disk that Qt cannot make: FIFOs, names that are not valid in the system
// encoding, and folder chains deeper than a path can be long.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DiskFixtures {

inline bool MakeFifo(const QString &path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A file whose name is given as raw bytes inside a folder.
inline bool MakeRawNameFile(const QString &folder, const QByteArray &name) {
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

inline bool RemoveRawNameFile(const QString &folder, const QByteArray &name) {
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    return ::unlink(path.constData()) == 0;
}

// A chain folder/d/d/.../d of the given depth with a file f.mp3 of one byte in every folder
// of it, made relative to each open folder, so that its depth is not limited by the length
// of a path.
inline bool MakeDeepChain(const QString &folder, int depth) {
    int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < depth; ++level) {
        if (::mkdirat(fd, "d", 0700) != 0) {
            ::close(fd);
            return false;
        }
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (fd < 0)
            return false;
        const int file = ::openat(fd, "f.mp3", O_CREAT | O_WRONLY | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0 || ::write(file, "x", 1) != 1) {
            if (file >= 0)
                ::close(file);
            ::close(fd);
            return false;
        }
        ::close(file);
    }
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Removes a chain made by MakeDeepChain, one level at a time from the top, so that no path
// grows long: folder/d/d becomes folder/x, folder/d is emptied and removed, and folder/x
// becomes folder/d again.
inline bool RemoveDeepChain(const QString &folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    for (;;) {
        const bool deeper = ::renameat(fd, "d/d", fd, "x") == 0;
        ::unlinkat(fd, "d/f.mp3", 0);
        if (::unlinkat(fd, "d", AT_REMOVEDIR) != 0) {
            ok = false;
            break;
        }
        if (!deeper)
            break;
        if (::renameat(fd, "x", fd, "d") != 0) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace DiskFixtures
