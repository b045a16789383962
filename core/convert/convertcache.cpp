// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/convertcache.h"

#include "core/platform/filecopy.h"
#include "core/platform/fileops.h"
#include "core/platform/makefolder.h"
#include "core/platform/pathcodec.h"
#include "core/startup.h"

#include <QCryptographicHash>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace {

// Raised when the form of the names or of the converted files changes, so that older files
// are no longer taken (and go once the cache is full).
constexpr char KeyVersion[] = "vedalir-converted-1";

// A file of the cache: a key of 40 hexadecimal digits and a converted file's extension.
bool IsEntryName(const char *name) {
    const QByteArrayView text(name);
    const qsizetype dot = text.indexOf('.');
    // With no dot at all indexOf gives -1, which is refused here too; past this check the text has
    // at least 40 characters, as first(40) below requires.
    if (dot != 40)
        return false;
    // Lowercase only, as toHex writes the keys in EntryPath.
    for (const char c : text.first(40))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Marks a file as used now, in its access time: the modification time stays that of the
// conversion, which the copies on a device keep.
void MarkUsed(const QString &path) {
    MarkAccessedNow(path);
}

// Trim deletes from this list, so the name filter is what keeps any other file in the folder from
// being counted or removed.
std::vector<TFolderFile> EntriesOf(const QString &folder) {
    return RegularFilesIn(folder, IsEntryName);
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
    // Needs the folder, so it comes after the folder is made.
    RemoveStaleTemporaryFiles(m_folder);
    return {};
}

QString TConvertCache::EntryPath(const QString &source, const TConvertTarget &target,
                                 QString &reason) const {
    int error = 0;
    const std::optional<TFileStatus> st = FileStatusOf(source, error);
    if (!st) {
        reason = qt_error_string(error);
        return {};
    }
    // Only the source's status goes into the key, not its content, so a lookup never reads the
    // audio.
    QCryptographicHash key(QCryptographicHash::Sha1);
    key.addData(QByteArrayView(KeyVersion));
    // A path cannot hold a zero byte, so the parts cannot run into each other. The length is given
    // because a view of the bare literal would end at the zero and add nothing.
    key.addData(QByteArrayView("\0", 1));
    key.addData(ToNativeName(source));
    key.addData(QByteArrayView("\0", 1));
    // A source of 1000 bytes modified at 5 s and 7 ns adds "1000 5.7 " and then the target's text.
    key.addData(QByteArray(
        QByteArray::number(st->Bytes) + ' ' + QByteArray::number(st->ModifiedSeconds) + '.' +
        QByteArray::number(st->ModifiedNanoseconds) + ' ' + ConvertTargetText(target).toUtf8()));
    return m_folder + u'/' + QString::fromLatin1(key.result().toHex()) + ConvertedExtension(target);
}

// A source whose status cannot be read gives the same empty answer as a miss; the reason is
// dropped.
QString TConvertCache::Find(const QString &source, const TConvertTarget &target) {
    QString reason;
    const QString path = EntryPath(source, target, reason);
    if (path.isEmpty())
        return {};
    int error = 0;
    const std::optional<TFileStatus> st = FileStatusOf(path, error);
    if (!st || !st->Regular)
        return {};
    MarkUsed(path);
    return path;
}

TCachedConversion TConvertCache::Convert(const QString &source, const TConvertTarget &target,
                                         const TCancelCheck &cancelled) {
    TCachedConversion result;
    // On failure the reason is already in the result, and Outcome keeps its initial Failed.
    const QString path = EntryPath(source, target, result.Reason);
    if (path.isEmpty())
        return result;
    result.Path = path;
    // The cache is not searched first: a file already there comes back as TargetExists, so a hit
    // and a race with another thread take the same branch below.
    const TConvertResult converted = ConvertAudioFile(source, path, target, cancelled);
    result.Outcome = converted.Outcome;
    result.Reason = converted.Reason;
    result.Bytes = converted.Bytes;
    if (converted.Outcome == TConvertResult::TargetExists) {
        // Made by an earlier run, or by another thread just now: either way whole.
        int error = 0;
        const std::optional<TFileStatus> st = FileStatusOf(path, error);
        // The file may have gone since, for instance through another process's Trim.
        if (!st) {
            result.Outcome = TConvertResult::Failed;
            result.Reason = qt_error_string(error);
            return result;
        }
        MarkUsed(path);
        result.Outcome = TConvertResult::Converted;
        result.Bytes = st->Bytes;
        result.FromCache = true;
    }
    // Must follow the branch above, which turns TargetExists into Converted; otherwise a hit would
    // lose its path.
    if (result.Outcome != TConvertResult::Converted)
        result.Path.clear();
    return result;
}

qint64 TConvertCache::TotalBytes() const {
    qint64 total = 0;
    for (const TFolderFile &entry : EntriesOf(m_folder))
        total += entry.Bytes;
    return total;
}

int TConvertCache::Trim() {
    std::vector<TFolderFile> entries = EntriesOf(m_folder);
    qint64 total = 0;
    for (const TFolderFile &entry : entries)
        total += entry.Bytes;
    if (total <= m_limit)
        return 0;
    // Oldest access time first; MarkUsed moves a file towards the end.
    std::sort(entries.begin(), entries.end(), [](const TFolderFile &a, const TFolderFile &b) {
        return a.AccessedNs < b.AccessedNs;
    });
    int removed = 0;
    for (const TFolderFile &entry : entries) {
        // With a limit of 100 and files of 50, 40 and 30 in this order, the total of 120 falls to
        // 70 after the first, and the other two stay.
        if (total <= m_limit)
            break;
        // A file that cannot be removed still counts in the total, so the loop goes on to the next
        // one.
        if (RemoveFileAt(m_folder + u'/' + FromNativeName(entry.Name))) {
            total -= entry.Bytes;
            ++removed;
        }
    }
    return removed;
}
