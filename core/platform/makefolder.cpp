// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/makefolder.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Makes one folder whose parent is there; an existing folder is fine.
int MakeOneFolder(const QByteArray &path) {
    if (::mkdir(path.constData(), 0777) == 0)
        return 0;
    const int error = errno;
    struct stat info {};
    if (error == EEXIST)
        return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return error;
}

} // namespace

TResult<void> MakeFolderWithParents(const QString &path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty())
        return TIoError::FromErrno(path, ENOENT);
    // Each folder from the top down; a separator at the very start or doubled adds none.
    for (qsizetype end = 1; end <= encoded.size(); ++end) {
        if (end < encoded.size() && encoded[end] != '/')
            continue;
        if (encoded[end - 1] == '/')
            continue;
        if (const int error = MakeOneFolder(encoded.left(end)))
            return TIoError::FromErrno(QFile::decodeName(encoded.left(end)), error);
    }
    return {};
}
