// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/regularfile.h"

#include <QSaveFile>

#include "core/platform/pathcodec.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads a bounded file, overwrites one in place and commits a save file, checking each step before
// the result counts as good. The read and the overwrite open the name first and judge the open
// descriptor with fstat, so what is judged is also what is read or written, even if the name
// changes hands meanwhile. Unless the outcome is Read, content is left empty.
TReadFileOutcome ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray &content) {
    content.clear();
    if (path.isEmpty())
        return TReadFileOutcome::Missing;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(ToNativeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? TReadFileOutcome::Missing : TReadFileOutcome::Unreadable;
    TReadFileOutcome outcome = TReadFileOutcome::Read;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        outcome = TReadFileOutcome::Unreadable;
    } else if (!S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        outcome = TReadFileOutcome::Refused;
    } else {
        // One byte more than allowed tells a file that grew meanwhile.
        content.resize(static_cast<qsizetype>(st.st_size) + 1);
        qsizetype filled = 0;
        while (filled < content.size()) {
            const ssize_t n =
                ::read(fd, content.data() + filled, static_cast<size_t>(content.size() - filled));
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                outcome = TReadFileOutcome::Unreadable;
                break;
            }
            filled += n;
            // With maxBytes 100 and a file of 10 bytes, the buffer starts at 11; if the file has
            // grown to fill it, it becomes 22, 44, 88, then 101 at most. Filling byte 101 ends the
            // loop and gives Refused.
            if (filled == content.size() && filled <= maxBytes)
                content.resize(std::min<qint64>(maxBytes + 1, filled * 2));
        }
        if (outcome == TReadFileOutcome::Read && filled > maxBytes)
            outcome = TReadFileOutcome::Refused;
        content.resize(outcome == TReadFileOutcome::Read ? filled : 0);
    }
    ::close(fd);
    return outcome;
}

bool OverwriteFileInPlace(const QString &path, const QByteArray &content) {
    const int fd = ::open(ToNativeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && content.size() > st.st_size)
        ok = ::posix_fallocate(fd, 0, static_cast<off_t>(content.size())) == 0;
    // A write may take fewer bytes than asked, so the next goes on from done; one of 0 bytes
    // counts as failure, or the loop might never end.
    for (qsizetype done = 0; ok && done < content.size();) {
        const ssize_t n = ::pwrite(fd, content.constData() + done,
                                   static_cast<size_t>(content.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    // The cut drops the old tail: 100 bytes over a file of 300 would otherwise leave 200 old ones.
    // It comes before fsync so that the new length is flushed too.
    ok = ok && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released after a failure as well.
    return ::close(fd) == 0 && ok;
}

bool CommitWholeContent(QSaveFile &file, const QByteArray &content) {
    const bool written = file.write(content) == content.size() && file.flush() &&
                         file.error() == QFileDevice::NoError;
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
