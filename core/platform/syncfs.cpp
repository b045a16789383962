// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/syncfs.h"

#include "core/platform/pathcodec.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Opens the folder only to give syncfs a descriptor on its file system; errno is saved before
// close, which could change it, and becomes the reason reported.
TResult<void> SyncFileSystemOf(const QString &path) {
    const int fd = ::open(ToNativeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return TIoError::FromErrno(path, errno);
    const int error = ::syncfs(fd) != 0 ? errno : 0;
    ::close(fd);
    if (error != 0)
        return TIoError::FromErrno(path, error);
    return {};
}
