// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/convertcache.h"

#include "core/platform/filecopy.h"
#include "core/platform/makefolder.h"
#include "core/platform/pathcodec.h"
#include "core/startup.h"

#include <QCryptographicHash>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Raised when the form of the names or of the converted files changes, so that older files
// are no longer taken (and go once the cache is full).
constexpr char KeyVersion[] = "vedalir-converted-1";

// A file of the cache: a key of 40 hexadecimal digits and a converted file's extension.
bool IsEntryName(const char *name) {
    const QByteArrayView text(name);
    const qsizetype dot = text.indexOf('.');
    if (dot != 40)
        return false;
    for (const char c : text.first(40))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Marks a file as used now, in its access time: the modification time stays that of the
// conversion, which the copies on a device keep. The time is taken here rather than by the file
// system, whose clock moves in steps of milliseconds: two files used one after the other keep
// their order.
void MarkUsed(const QString &path) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const struct timespec times[2] = {now, {0, UTIME_OMIT}};
    (void)::utimensat(AT_FDCWD, ToNativeName(path).constData(), times, 0);
}

struct TEntry {
    QByteArray Name;
    qint64 Bytes = 0;
    struct timespec Used {};
};

std::vector<TEntry> EntriesOf(const QString &folder) {
    std::vector<TEntry> entries;
    DIR *stream = ::opendir(ToNativeName(folder).constData());
    if (!stream)
        return entries;
    const int dirFd = ::dirfd(stream);
    while (const dirent *entry = ::readdir(stream)) {
        if (!IsEntryName(entry->d_name))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            entries.push_back({QByteArray(entry->d_name), qint64(st.st_size), st.st_atim});
    }
    ::closedir(stream);
    return entries;
}

} // namespace

QString DefaultConvertCacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u'/' +
           ApplicationId() + QStringLiteral("/converted");
}

TConvertCache::TConvertCache(QString folder, qint64 limitBytes)
    : m_folder(std::move(folder))
    , m_limit(limitBytes) {}

TResult<void> TConvertCache::Open() {
    if (TResult<void> made = MakeFolderWithParents(m_folder); !made)
        return made;
    RemoveStaleTemporaryFiles(m_folder);
    return {};
}

QString TConvertCache::EntryPath(const QString &source, const TConvertTarget &target,
                                 QString &reason) const {
    struct stat st {};
    if (::stat(ToNativeName(source).constData(), &st) != 0) {
        reason = qt_error_string(errno);
        return {};
    }
    QCryptographicHash key(QCryptographicHash::Sha1);
    key.addData(QByteArrayView(KeyVersion));
    key.addData(QByteArrayView("\0", 1));
    key.addData(ToNativeName(source));
    key.addData(QByteArrayView("\0", 1));
    key.addData(QByteArray(QByteArray::number(qint64(st.st_size)) + ' ' +
                           QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                           QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' +
                           ConvertTargetText(target).toUtf8()));
    return m_folder + u'/' + QString::fromLatin1(key.result().toHex()) + ConvertedExtension(target);
}

QString TConvertCache::Find(const QString &source, const TConvertTarget &target) {
    QString reason;
    const QString path = EntryPath(source, target, reason);
    struct stat st {};
    if (path.isEmpty() || ::stat(ToNativeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    MarkUsed(path);
    return path;
}

TCachedConversion TConvertCache::Convert(const QString &source, const TConvertTarget &target,
                                         const TCancelCheck &cancelled) {
    TCachedConversion result;
    const QString path = EntryPath(source, target, result.Reason);
    if (path.isEmpty())
        return result;
    result.Path = path;
    const TConvertResult converted = ConvertAudioFile(source, path, target, cancelled);
    result.Outcome = converted.Outcome;
    result.Reason = converted.Reason;
    result.Bytes = converted.Bytes;
    if (converted.Outcome == TConvertResult::TargetExists) {
        // Made by an earlier run, or by another thread just now: either way whole.
        struct stat st {};
        if (::stat(ToNativeName(path).constData(), &st) != 0) {
            result.Outcome = TConvertResult::Failed;
            result.Reason = qt_error_string(errno);
            return result;
        }
        MarkUsed(path);
        result.Outcome = TConvertResult::Converted;
        result.Bytes = qint64(st.st_size);
        result.FromCache = true;
    }
    if (result.Outcome != TConvertResult::Converted)
        result.Path.clear();
    return result;
}

qint64 TConvertCache::TotalBytes() const {
    qint64 total = 0;
    for (const TEntry &entry : EntriesOf(m_folder))
        total += entry.Bytes;
    return total;
}

int TConvertCache::Trim() {
    std::vector<TEntry> entries = EntriesOf(m_folder);
    qint64 total = 0;
    for (const TEntry &entry : entries)
        total += entry.Bytes;
    if (total <= m_limit)
        return 0;
    std::sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) {
        return a.Used.tv_sec != b.Used.tv_sec ? a.Used.tv_sec < b.Used.tv_sec
                                              : a.Used.tv_nsec < b.Used.tv_nsec;
    });
    const QByteArray folder = ToNativeName(m_folder);
    int removed = 0;
    for (const TEntry &entry : entries) {
        if (total <= m_limit)
            break;
        const QByteArray path = folder + '/' + entry.Name;
        if (::unlink(path.constData()) == 0) {
            total -= entry.Bytes;
            ++removed;
        }
    }
    return removed;
}
