// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/filestamp.h"

#include "core/platform/pathcodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns stat results into comparable stamps. Lookups by path and by name in an open folder both
// end in StampOf, so they combine the time alike: 3 s and 7 ns give 3000000007.
TFileStamp StampOf(const struct stat &status) {
    TFileStamp stamp;
    stamp.Bytes = static_cast<qint64>(status.st_size);
    stamp.ModifiedNs = static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 +
                       static_cast<qint64>(status.st_mtim.tv_nsec);
    return stamp;
}

} // namespace

std::optional<TFileStamp> FileStampOf(const QString &path) {
    struct stat status {};
    if (::stat(ToNativeName(path).constData(), &status) != 0)
        return std::nullopt;
    return StampOf(status);
}

// O_PATH suffices for lookups by name and needs no read permission on the folder.
TFolderStamps::TFolderStamps(const QString &folder)
    : m_fd(::open(ToNativeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

TFolderStamps::~TFolderStamps() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<TFileStamp> TFolderStamps::Of(const QByteArray &name) const {
    struct stat status {};
    // After a failed open, every lookup gives nothing.
    if (m_fd < 0 || ::fstatat(m_fd, name.constData(), &status, 0) != 0)
        return std::nullopt;
    return StampOf(status);
}
