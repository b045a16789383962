// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/fileops.h"

#include "core/platform/pathcodec.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Wraps POSIX file calls for callers that hold Qt strings and byte arrays. Functions given a path
// encode it with ToNativeName, while those given a folder descriptor pass the name's bytes on
// unchanged. Depending on the function, a failure comes back as an errno value, -1, false, an
// empty result or nothing.
int WriteAllToFile(int fd, const char *data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take only part of the data: if 4 of 10 bytes went out, the next round starts
        // 4 bytes further with 6 left.
        data += written;
        size -= static_cast<qint64>(written);
    }
    return 0;
}

qint64 SizeOfOpenFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<qint64>(st.st_size) : -1;
}

qint64 SeekInOpenFile(int fd, qint64 offset, int whence) {
    return static_cast<qint64>(::lseek(fd, static_cast<off_t>(offset), whence));
}

int DuplicateDescriptor(int fd) {
    return ::dup(fd);
}

int OpenFolder(const QString &folder) {
    return ::open(ToNativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool NameIsTakenIn(int dirFd, const QByteArray &name) {
    struct stat st {};
    // A lookup that fails for another reason, such as a denied search permission, also gives
    // false.
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void RemoveNameIn(int dirFd, const QByteArray &name) {
    ::unlinkat(dirFd, name.constData(), 0);
}

bool RemoveFileAt(const QString &path) {
    return ::unlink(ToNativeName(path).constData()) == 0;
}

std::optional<TFileStatus> FileStatusOf(const QString &path, int &error) {
    struct stat st {};
    if (::stat(ToNativeName(path).constData(), &st) != 0) {
        error = errno;
        return std::nullopt;
    }
    error = 0;
    TFileStatus status;
    status.Regular = S_ISREG(st.st_mode);
    status.Bytes = static_cast<qint64>(st.st_size);
    status.ModifiedSeconds = static_cast<qint64>(st.st_mtim.tv_sec);
    status.ModifiedNanoseconds = static_cast<qint64>(st.st_mtim.tv_nsec);
    return status;
}

void MarkAccessedNow(const QString &path) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The first entry is the access time, the second the modification time.
    const struct timespec times[2] = {now, {0, UTIME_OMIT}};
    (void)::utimensat(AT_FDCWD, ToNativeName(path).constData(), times, 0);
}

std::vector<TFolderFile> RegularFilesIn(const QString &folder, bool (*accept)(const char *name)) {
    std::vector<TFolderFile> files;
    DIR *stream = ::opendir(ToNativeName(folder).constData());
    if (!stream)
        return files;
    // This descriptor belongs to the stream: closedir closes it, so it must not be closed
    // separately.
    const int dirFd = ::dirfd(stream);
    while (const dirent *entry = ::readdir(stream)) {
        // Asked before fstatat, so a rejected name costs no status lookup.
        if (!accept(entry->d_name))
            continue;
        struct stat st {};
        // A file removed since readdir gave its name fails here and is left out.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            files.push_back({QByteArray(entry->d_name), static_cast<qint64>(st.st_size),
                             static_cast<qint64>(st.st_atim.tv_sec) * 1000000000 +
                                 static_cast<qint64>(st.st_atim.tv_nsec)});
    }
    ::closedir(stream);
    return files;
}
