// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/filecopy.h"

#include "core/platform/filedescriptor.h"
#include "core/platform/pathcodec.h"
#include "core/platform/writebehind.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x4000U // Linux 6.8: a mount's number that is never given again
#endif

namespace {

TFileCopyResult Failure(int error) {
    if (error == ECANCELED)
        return {TFileCopyResult::Cancelled, {}};
    return {TFileCopyResult::Failed, qt_error_string(error)};
}

bool IsRangeUnsupported(int error) {
    // The kernel cannot copy between these two files in place: fall back to another way.
    switch (error) {
    case ENOSYS:
    case EXDEV:
    case EINVAL:
    case EBADF:
    case EPERM:
    case ETXTBSY:
    case EOPNOTSUPP:
        return true;
    default:
        return false;
    }
}

// Writes all of buffer to fd; returns 0 or the system's error.
int WriteAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

bool IsSendFileUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

enum class TKernelCopy { Done, Unsupported, Failed };

// Repeats one of the kernel's copy calls until the source is copied. `call` makes the call;
// `unsupported` tells the errors that mean the two files cannot be copied this way. After
// each call that moved data the progress function, when given, may stop the copy.
template <typename Call>
TKernelCopy CopyInKernel(Call call, bool (*unsupported)(int), qint64 expectedSize, qint64 &copied,
                         int &error, const TCopyProgressFunction &progress) {
    for (;;) {
        const ssize_t n = call();
        if (n > 0) {
            copied += n;
            if (progress && !progress(copied)) {
                error = ECANCELED;
                return TKernelCopy::Failed;
            }
            continue;
        }
        if (n == 0) {
            // Some file systems answer 0 where they cannot copy; make sure with another way.
            return copied >= expectedSize ? TKernelCopy::Done : TKernelCopy::Unsupported;
        }
        if (errno == EINTR)
            continue;
        if (!unsupported(errno)) {
            error = errno;
            return TKernelCopy::Failed;
        }
        return TKernelCopy::Unsupported;
    }
}

// Copies from in to out, each at its current offset, until the end of in. The kernel's copy
// is tried first; each way that the two files do not support gives way to the next one.
// With a progress function the data moves in pieces of a few megabytes, so that it is
// asked often. Each piece copied is handed to the write-behind, when there is one. Returns 0
// or the system's error (ECANCELED when progress stopped it).
int CopyAllData(int in, int out, qint64 expectedSize, const TFileCopyMethods &methods,
                const TCopyProgressFunction &progress, TWriteBehind *writeBehind) {
    // 1 GiB a call without progress (each call may copy less); a few megabytes with it.
    const size_t kernelChunk = progress ? 0x400000 : 0x40000000;
    qint64 copied = 0;
    int error = 0;
    qint64 handedOn = 0; // to the write-behind
    const TCopyProgressFunction moved = [&](qint64 copiedSoFar) {
        if (writeBehind) {
            writeBehind->Start(out, handedOn, copiedSoFar - handedOn);
            handedOn = copiedSoFar;
        }
        return !progress || progress(copiedSoFar);
    };
    const auto finished = [](TKernelCopy outcome) {
        return outcome == TKernelCopy::Done || outcome == TKernelCopy::Failed;
    };
    if (methods.CopyFileRange) {
        const TKernelCopy outcome = CopyInKernel(
            [&] { return ::copy_file_range(in, nullptr, out, nullptr, kernelChunk, 0); },
            IsRangeUnsupported, expectedSize, copied, error, moved);
        if (finished(outcome))
            return error;
    }
    if (methods.SendFile) {
        const TKernelCopy outcome =
            CopyInKernel([&] { return ::sendfile(out, in, nullptr, kernelChunk); },
                         IsSendFileUnsupported, expectedSize, copied, error, moved);
        if (finished(outcome))
            return error;
    }

    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int writeError = WriteAll(out, buffer.data(), static_cast<size_t>(n)))
            return writeError;
        copied += n;
        if (!moved(copied))
            return ECANCELED;
    }
}

int CopyData(int in, int out, qint64 expectedSize, const TFileCopyMethods &methods,
             const TCopyProgressFunction &progress, TWriteBehind *writeBehind) {
    const int error = CopyAllData(in, out, expectedSize, methods, progress, writeBehind);
    // A copy that failed is removed: the write-behind lets go of it, so that its room on the
    // device is free for the next copy. A cancelled one does not wait for the device.
    if (error != 0 && writeBehind)
        writeBehind->Forget(out, error != ECANCELED);
    return error;
}

// Gives the copy the source's permission bits and times. A file system that keeps neither
// (a memory card's, for one) refuses them, which is no reason to fail the copy.
void CopyAttributes(int fd, const struct stat &source) {
    (void)::fchmod(fd, source.st_mode & 0777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    (void)::futimens(fd, times);
}

// The names of the program's temporary files: ".vedalir-", a random part of letters and digits,
// ".part".
const QByteArray TemporaryPrefix = QByteArrayLiteral(".vedalir-");
const QByteArray TemporarySuffix = QByteArrayLiteral(".part");

bool IsTemporaryName(const char *name) {
    const QByteArrayView text(name);
    if (!text.startsWith(TemporaryPrefix) || !text.endsWith(TemporarySuffix))
        return false;
    const QByteArrayView middle = text.sliced(
        TemporaryPrefix.size(), text.size() - TemporaryPrefix.size() - TemporarySuffix.size());
    if (middle.isEmpty())
        return false;
    for (const char c : middle)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Whether the name in the folder is still the file open at fd.
bool NameIsFile(int dirFd, const QByteArray &name, int fd) {
    struct stat byName {};
    struct stat byFd {};
    return ::fstatat(dirFd, name.constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

} // namespace

int CreateLockedTemporaryFile(int dirFd, QByteArray &name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
               TemporarySuffix;
        const int fd = ::openat(dirFd, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // The lock tells a later run that the file is in use. Another run's clean-up may have
        // taken the file between its creation and the lock: then the name is no longer ours.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameIsFile(dirFd, name, fd))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

int RemoveStaleTemporaryFiles(const QString &folder) {
    const int dirFd =
        ::open(ToNativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (dirFd < 0)
        return 0;
    DIR *stream = ::fdopendir(dirFd);
    if (!stream) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = ::readdir(stream)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        // Only a regular file that no process holds locked, and still under this name.
        const QByteArray name(entry->d_name);
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            NameIsFile(dirFd, name, fd) && ::unlinkat(dirFd, name.constData(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(stream);
    return removed;
}

namespace {

// The last way to a final name on a file system that neither moves without replacing nor
// links: create the final name exclusively and copy the source into it once more, removing
// the file again if that fails.
TFileCopyResult CopyIntoNewName(int sourceFd, const struct stat &sourceStat, int dirFd,
                                const QByteArray &name, const TFileCopyMethods &methods,
                                const TCopyProgressFunction &progress, TWriteBehind *writeBehind) {
    TFd target(::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!target.IsOpen()) {
        if (errno == EEXIST)
            return {TFileCopyResult::TargetExists, {}};
        return Failure(errno);
    }
    int error = ::lseek(sourceFd, 0, SEEK_SET) < 0 ? errno : 0;
    if (error == 0)
        error =
            CopyData(sourceFd, target.Get(), sourceStat.st_size, methods, progress, writeBehind);
    if (error == 0)
        CopyAttributes(target.Get(), sourceStat);
    const int closeError = target.Close();
    if (error == 0)
        error = closeError;
    if (error != 0) {
        ::unlinkat(dirFd, name.constData(), 0);
        return Failure(error);
    }
    return {TFileCopyResult::Copied, {}};
}

// The bytes free to the user on the file system of an open folder; -1 when it cannot be read.
qint64 FreeBytesOf(int dirFd) {
    struct statvfs vfs {};
    if (::fstatvfs(dirFd, &vfs) != 0)
        return -1;
    return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
}

// Waits, for two seconds at most, until the file system of the folder has more room free than
// before: a file system in user space (exFAT through FUSE) frees the room of a file removed just
// after it was closed a moment later, and a nearly full device needs that room for the next copy.
void AwaitRoomAbove(int dirFd, qint64 before) {
    constexpr int Attempts = 200;
    const timespec pause{0, 10'000'000};
    for (int attempt = 0; before >= 0 && attempt < Attempts; ++attempt) {
        if (FreeBytesOf(dirFd) > before)
            return;
        ::nanosleep(&pause, nullptr);
    }
}

bool IsMoveUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

bool IsLinkUnsupported(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EMLINK;
}

// The ways of taking a name that a mounted file system refused, kept for the rest of the process:
// on a file system in user space every refused call is a trip to its process, for every file.
// A mount is known by its number (one never given again where the kernel has such numbers) and
// its device; a mount that cannot be told apart is asked every time.
class TRefusedWays {
public:
    struct TWays {
        bool Move = false;
        bool Link = false;
    };

    explicit TRefusedWays(int dirFd) {
        struct statx st {};
        m_known = ::statx(dirFd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC,
                          STATX_MNT_ID | STATX_MNT_ID_UNIQUE, &st) == 0 &&
                  (st.stx_mask & (STATX_MNT_ID | STATX_MNT_ID_UNIQUE)) != 0;
        m_mount = {st.stx_mnt_id, makedev(st.stx_dev_major, st.stx_dev_minor)};
    }

    TWays Refused() const {
        if (!m_known)
            return {};
        const std::lock_guard lock(Mutex);
        for (const TEntry &entry : Entries)
            if (entry.Mount == m_mount)
                return entry.Ways;
        return {};
    }

    void RefuseMove() {
        Remember([](TWays &ways) { ways.Move = true; });
    }
    void RefuseLink() {
        Remember([](TWays &ways) { ways.Link = true; });
    }

private:
    using TMount = std::pair<quint64, dev_t>;
    struct TEntry {
        TMount Mount;
        TWays Ways;
    };
    static constexpr size_t MaxEntries = 64;
    static inline std::mutex Mutex;
    static inline std::vector<TEntry> Entries;

    template <typename Change>
    void Remember(Change change) {
        if (!m_known)
            return;
        const std::lock_guard lock(Mutex);
        for (TEntry &entry : Entries) {
            if (entry.Mount == m_mount) {
                change(entry.Ways);
                return;
            }
        }
        if (Entries.size() >= MaxEntries)
            Entries.erase(Entries.begin());
        Entries.push_back({m_mount, {}});
        change(Entries.back().Ways);
    }

    bool m_known = false;
    TMount m_mount;
};

bool IsSameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The last way to the final name where the file system neither moves without replacing nor links:
// the name is made first, empty and exclusively, so that the file under it is known to be ours,
// and the complete file is moved over it. Right before the move the name must still be that empty
// file; a program that took the name meanwhile (removed ours and made its own, or wrote into
// ours) keeps it. The empty file stays open for that check, so that no other file can have its
// number, and is closed only then: FUSE would keep a replaced file that is open under a hidden
// name until it is closed. What the move replaces is what the name holds at that instant, so
// between the check and the move (two calls) only a program that removes or writes into files it
// did not make, ours, could lose what it wrote.
TNameTaking MoveOverPlaceholder(int dirFd, const QByteArray &temporaryName, const QByteArray &name,
                                int &error, const TFileCopyMethods &methods) {
    TFd placeholder(::openat(dirFd, name.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!placeholder.IsOpen()) {
        error = errno;
        return error == EEXIST ? TNameTaking::NameExists : TNameTaking::Failed;
    }
    // Whether the name is still the empty file made here; error tells why not.
    struct stat ours {};
    const auto isOurs = [&] {
        struct stat byName {};
        if (::fstatat(dirFd, name.constData(), &byName, AT_SYMLINK_NOFOLLOW) != 0 ||
            (placeholder.IsOpen() && ::fstat(placeholder.Get(), &ours) != 0)) {
            error = errno;
            return false;
        }
        error = EEXIST;
        return IsSameFile(byName, ours) && S_ISREG(byName.st_mode) && byName.st_size == 0 &&
               ours.st_size == 0;
    };
    if (methods.AfterPlaceholder)
        methods.AfterPlaceholder();
    if (!isOurs())
        return error == EEXIST ? TNameTaking::NameExists : TNameTaking::Failed;
    placeholder.Close();
    if (::renameat(dirFd, temporaryName.constData(), dirFd, name.constData()) == 0)
        return TNameTaking::Taken;
    // The move did not happen: the empty file goes again, unless it is not ours any more.
    const int moveError = errno;
    if (isOurs())
        ::unlinkat(dirFd, name.constData(), 0);
    error = moveError;
    return IsMoveUnsupported(error) || error == EPERM ? TNameTaking::Unsupported
                                                      : TNameTaking::Failed;
}

} // namespace

TNameTaking TakeNameNoReplace(int dirFd, const QByteArray &temporaryName, const QByteArray &name,
                              int &error, const TFileCopyMethods &methods) {
    error = 0;
    const auto refused = [&error] {
        error = errno;
        return error == EEXIST ? TNameTaking::NameExists : TNameTaking::Failed;
    };
    TRefusedWays refusedWays(dirFd);
    const TRefusedWays::TWays refusedBefore = refusedWays.Refused();
    if (methods.RenameNoReplace && !refusedBefore.Move) {
        if (::renameat2(dirFd, temporaryName.constData(), dirFd, name.constData(),
                        RENAME_NOREPLACE) == 0)
            return TNameTaking::Taken;
        if (!IsMoveUnsupported(errno))
            return refused();
        refusedWays.RefuseMove();
    }
    if (methods.HardLink && !refusedBefore.Link) {
        if (::linkat(dirFd, temporaryName.constData(), dirFd, name.constData(), 0) == 0) {
            ::unlinkat(dirFd, temporaryName.constData(), 0);
            return TNameTaking::Taken;
        }
        if (!IsLinkUnsupported(errno))
            return refused();
        if (errno != EMLINK) // that one is about the file, not the file system
            refusedWays.RefuseLink();
    }
    if (methods.Placeholder)
        return MoveOverPlaceholder(dirFd, temporaryName, name, error, methods);
    return TNameTaking::Unsupported;
}

TFileCopyResult CopyFileNoReplace(const QString &source, const QString &target,
                                  const TFileCopyMethods &methods,
                                  const TCopyProgressFunction &progress,
                                  TWriteBehind *writeBehind) {
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString folder =
        slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : target.left(slash));
    const QByteArray name = ToNativeName(slash < 0 ? target : target.mid(slash + 1));
    if (name.isEmpty() || name == "." || name == "..")
        return Failure(EINVAL);

    TFd dir(::open(ToNativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen())
        return Failure(errno);

    // A name that is taken is left alone before any data moves; the move at the end refuses
    // to replace as well, should the name be taken meanwhile.
    struct stat existing {};
    if (::fstatat(dir.Get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return {TFileCopyResult::TargetExists, {}};
    if (errno != ENOENT)
        return Failure(errno);

    // O_NONBLOCK keeps a FIFO that took the place of a listed file from holding the program.
    TFd in(::open(ToNativeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.IsOpen())
        return Failure(errno);
    struct stat sourceStat {};
    if (::fstat(in.Get(), &sourceStat) != 0)
        return Failure(errno);
    if (!S_ISREG(sourceStat.st_mode))
        return Failure(S_ISDIR(sourceStat.st_mode) ? EISDIR : EINVAL);
    ::fcntl(in.Get(), F_SETFL, ::fcntl(in.Get(), F_GETFL) & ~O_NONBLOCK);

    QByteArray temporaryName;
    TFd out(CreateLockedTemporaryFile(dir.Get(), temporaryName));
    if (!out.IsOpen())
        return Failure(errno);
    // Holds the lock until the copy has its final name: closing `out` below reports late write
    // errors but must not let a clean-up take the finished file.
    TFd lock(::dup(out.Get()));
    const auto removeTemporary = [&] { ::unlinkat(dir.Get(), temporaryName.constData(), 0); };

    int error = CopyData(in.Get(), out.Get(), sourceStat.st_size, methods, progress, writeBehind);
    if (error == 0)
        CopyAttributes(out.Get(), sourceStat);
    const int closeError = out.Close();
    if (error == 0)
        error = closeError;
    if (error != 0) {
        removeTemporary();
        return Failure(error);
    }

    // The complete copy gets its final name, never in place of a file of that name.
    switch (TakeNameNoReplace(dir.Get(), temporaryName, name, error, methods)) {
    case TNameTaking::Taken:
        return {TFileCopyResult::Copied, {}};
    case TNameTaking::NameExists:
        removeTemporary();
        return {TFileCopyResult::TargetExists, {}};
    case TNameTaking::Failed:
        removeTemporary();
        return Failure(error);
    case TNameTaking::Unsupported:
        break;
    }
    // Drop the temporary copy first: on a nearly full device there may be room for one copy only.
    // Its last descriptor goes before its name, or a file system that keeps the files removed
    // while open (FUSE hides them until they are closed) would give back their room late.
    const qint64 freeBefore = sourceStat.st_size > 0 ? FreeBytesOf(dir.Get()) : -1;
    lock.Close();
    removeTemporary();
    AwaitRoomAbove(dir.Get(), freeBefore);
    return CopyIntoNewName(in.Get(), sourceStat, dir.Get(), name, methods, progress, writeBehind);
}
