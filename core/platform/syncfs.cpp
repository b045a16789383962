// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/syncfs.h"

#include "core/platform/pathcodec.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString SyncFileSystemOf(const QString &path) {
    const int fd = ::open(ToNativeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    QString failure;
    if (::syncfs(fd) != 0)
        failure = qt_error_string(errno);
    ::close(fd);
    return failure;
}
