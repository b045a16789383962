// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/devices/devicerecord.h"

#include "core/platform/regularfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdlib>

namespace {

// Keeps a device's list of written files as JSON on the device itself and compares the files there
// with that list. Reading goes from raw bytes through parsing to a check of each entry, and a
// failure at any of these steps gives an empty record instead of a partial one. DescribeFile takes
// the size, time and checksum of a file that is to be listed, and IsAsWritten later compares the
// same three facts. Both go through SampledChecksum, so a change to what it hashes makes the
// checksums in existing records stop matching.
const QString FormatName = QStringLiteral("vedalir-device-record");
// The reader accepts this number alone, so raising it makes every existing record read as empty
// and the files it lists stop counting as ours.
constexpr int FormatVersion = 1;
// A record of a million files is far below this; a file beyond it is not a record of ours.
constexpr qint64 MaxRecordBytes = 512LL * 1024 * 1024;
constexpr qint64 SampleBytes = 64 * 1024;

// Size and time go out as decimal text, because many JSON readers hold numbers as doubles, which
// are exact only up to 2^53. NumberOf expects that text on the way back.
QJsonObject FileToJson(const TRecordedFile &file) {
    QJsonObject object{{QStringLiteral("path"), file.Path},
                       {QStringLiteral("size"), QString::number(file.Size)},
                       {QStringLiteral("modified"), QString::number(file.ModifiedMs)},
                       {QStringLiteral("checksum"), file.Checksum},
                       {QStringLiteral("run"), file.Run}};
    // A missing source or number reads back as empty or 0, the same values that are left out here,
    // so a record survives the round trip unchanged.
    if (!file.Source.isEmpty())
        object.insert(QStringLiteral("source"), file.Source);
    if (file.Number != 0)
        object.insert(QStringLiteral("number"), file.Number);
    return object;
}

// A path that stays below the device's root: relative, no "." or ".." step, no empty step.
bool IsPathBelowRoot(const QString &path) {
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    // Steps are compared whole, so "a/../b", "a//b" and "a/" are refused while "a/..b" passes.
    // This check keeps a damaged or edited record from naming a file outside the device for
    // removal or renaming.
    for (const QStringView step : QStringView(path).split(u'/')) {
        if (step.isEmpty() || step == u"." || step == u"..")
            return false;
    }
    return true;
}

// A JSON number, a missing field or an empty string all give an empty text here, which does not
// parse, so they yield nothing just as a negative value does.
std::optional<qint64> NumberOf(const QJsonValue &value) {
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    return ok && number >= 0 ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<TRecordedFile> FileFromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    TRecordedFile file;
    file.Path = object.value(QStringLiteral("path")).toString();
    const std::optional<qint64> size = NumberOf(object.value(QStringLiteral("size")));
    const std::optional<qint64> modified = NumberOf(object.value(QStringLiteral("modified")));
    file.Checksum = object.value(QStringLiteral("checksum")).toString();
    file.Source = object.value(QStringLiteral("source")).toString();
    // The two defaults differ on purpose: a missing run becomes -1 and fails the check below,
    // while a missing number becomes 0, which means the name carries none.
    file.Run = object.value(QStringLiteral("run")).toInt(-1);
    file.Number = object.value(QStringLiteral("number")).toInt(0);
    if (!IsPathBelowRoot(file.Path) || !size || !modified || file.Checksum.isEmpty() ||
        file.Run < 0 || file.Number < 0)
        return std::nullopt;
    file.Size = *size;
    file.ModifiedMs = *modified;
    return file;
}

} // namespace

QString DeviceRecordFolder() {
    return QStringLiteral(".vedalir");
}

QString DeviceRecordPath(const QString &root) {
    return root + u'/' + DeviceRecordFolder() + QStringLiteral("/record.json");
}

QByteArray DeviceRecordToBytes(const TDeviceRecord &record) {
    QJsonArray files;
    for (const TRecordedFile &file : record.Files)
        files.append(FileToJson(file));
    QJsonObject object{{QStringLiteral("format"), FormatName},
                       {QStringLiteral("version"), FormatVersion},
                       {QStringLiteral("lastRun"), record.LastRun},
                       {QStringLiteral("files"), files}};
    if (record.Playlist)
        object.insert(QStringLiteral("playlist"), FileToJson(*record.Playlist));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<TDeviceRecord> DeviceRecordFromBytes(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("format")).toString() != FormatName ||
        object.value(QStringLiteral("version")).toInt() != FormatVersion ||
        !object.value(QStringLiteral("files")).isArray())
        return std::nullopt;
    TDeviceRecord record;
    record.LastRun = object.value(QStringLiteral("lastRun")).toInt(-1);
    if (record.LastRun < 0)
        return std::nullopt;
    // One bad entry rejects the whole record. A copy must also name its source, which the planning
    // of a run looks up; the playlist below may lack one.
    for (const QJsonValue &value : object.value(QStringLiteral("files")).toArray()) {
        std::optional<TRecordedFile> file = FileFromJson(value);
        if (!file || file->Source.isEmpty())
            return std::nullopt;
        record.Files.push_back(std::move(*file));
    }
    if (object.contains(QStringLiteral("playlist"))) {
        record.Playlist = FileFromJson(object.value(QStringLiteral("playlist")));
        if (!record.Playlist)
            return std::nullopt;
    }
    return record;
}

TDeviceRecord ReadDeviceRecord(const QString &root) {
    QByteArray bytes;
    // The size limit is passed to the read itself, and any outcome other than a full read counts
    // as no record.
    if (ReadRegularFile(DeviceRecordPath(root), MaxRecordBytes, bytes) != TReadFileOutcome::Read)
        return {};
    return DeviceRecordFromBytes(bytes).value_or(TDeviceRecord());
}

TResult<void> WriteDeviceRecord(const QString &root, const TDeviceRecord &record) {
    const QString path = DeviceRecordPath(root);
    if (!QDir(root).mkpath(DeviceRecordFolder()))
        return TIoError{QFileInfo(path).path(), QStringLiteral("cannot make the folder")};
    // QSaveFile writes to a temporary file in the same folder, so the folder must exist before the
    // open and the device needs room for both records at once.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return TIoError{path, file.errorString()};
    if (!CommitWholeContent(file, DeviceRecordToBytes(record)))
        return TIoError{path, file.errorString()};
    return {};
}

QString SampledChecksum(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The size goes in first because the middle of a long file is not read: two files with equal
    // ends but different lengths still get different checksums.
    hash.addData(QByteArray::number(size));
    const QByteArray head = file.read(SampleBytes);
    // A short read means the file changed or the device failed; the empty result keeps a checksum
    // of partial data out of the record.
    if (head.size() != std::min(size, SampleBytes))
        return {};
    hash.addData(head);
    if (size > SampleBytes) {
        // The tail never overlaps the head. At 100 KiB it starts at 64 KiB and takes the remaining
        // 36 KiB; at 200 KiB it starts at 136 KiB, leaving 64 to 136 KiB unread.
        const qint64 tailFrom = std::max(SampleBytes, size - SampleBytes);
        if (!file.seek(tailFrom))
            return {};
        const QByteArray tail = file.read(size - tailFrom);
        if (tail.size() != size - tailFrom)
            return {};
        hash.addData(tail);
    }
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<TRecordedFile> DescribeFile(const QString &root, const QString &path) {
    const QString full = root + u'/' + path;
    const QFileInfo info(full);
    // QFileInfo::isFile follows links, so a link to a regular file has to be ruled out separately.
    if (!info.isFile() || info.isSymLink())
        return std::nullopt;
    TRecordedFile file;
    file.Path = path;
    file.Size = info.size();
    file.ModifiedMs = info.lastModified().toMSecsSinceEpoch();
    file.Checksum = SampledChecksum(full);
    if (file.Checksum.isEmpty())
        return std::nullopt;
    return file;
}

bool IsAsWritten(const QString &root, const TRecordedFile &file) {
    const QString full = root + u'/' + file.Path;
    const QFileInfo info(full);
    // Size and time first: they need no read of the file. FAT keeps times to 2 seconds, and a
    // driver may show the time it was given until it reads back the one it kept.
    constexpr qint64 TimeSlackMs = 2000;
    if (!info.isFile() || info.isSymLink() || info.size() != file.Size ||
        std::llabs(info.lastModified().toMSecsSinceEpoch() - file.ModifiedMs) > TimeSlackMs)
        return false;
    // An unreadable file gives an empty checksum, which matches no entry read from a record, since
    // those with an empty checksum are refused.
    return SampledChecksum(full) == file.Checksum;
}
