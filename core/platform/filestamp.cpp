// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/filestamp.h"

#include "core/platform/pathcodec.h"

#include <sys/stat.h>

// Takes size and modification time from one stat call, so both describe the same moment.
std::optional<TFileStamp> FileStampOf(const QString &path) {
    struct stat status {};
    if (::stat(ToNativeName(path).constData(), &status) != 0)
        return std::nullopt;
    TFileStamp stamp;
    stamp.Bytes = static_cast<qint64>(status.st_size);
    // Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2000000005.
    stamp.ModifiedNs = static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 +
                       static_cast<qint64>(status.st_mtim.tv_nsec);
    return stamp;
}
