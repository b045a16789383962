// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/devicefit.h"

#include "core/lists/formatmb.h"
#include "core/platform/errors.h"
#include "core/platform/filecopy.h"
#include "core/platform/filesystem.h"
#include "core/platform/regularfile.h"
#include "core/tags/playlistinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// The most that the number in front of a copy's name and its blank add to the name.
constexpr qint64 NumberPartUnits = 11;

// Directory entries: FAT keeps a name in entries of 32 bytes, 13 UTF-16 units each, plus one
// for the short name; exFAT 15 units each, plus two. Both stay within 3 entries plus 32 bytes
// for each 13 units: 96 bytes a file and 3 bytes a unit, numbers included. Other file systems
// keep less. The directory itself grows by whole units, and holds a temporary name during
// each copy: two units are kept back for that.
constexpr qint64 EntryBytesPerFile = 96 + 3 * NumberPartUnits;
constexpr qint64 EntryBytesPerUnit = 3;
constexpr qint64 DirectoryUnitsKept = 2;

// A playlist line: the name in UTF-8 (at most 3 bytes a UTF-16 unit), the number, CR LF, and
// the information line before it once the tags are known. The playlist ends in a partly used
// unit, kept back as well.
constexpr qint64 LineBytesPerFile = 3 * NumberPartUnits + 2 + MaxInfoLineBytes;
constexpr qint64 LineBytesPerUnit = 3;

bool IsReservedDeviceName(QStringView base) {
    static const QStringList Names = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                      QStringLiteral("AUX"), QStringLiteral("NUL")};
    // The system reads "CON .txt" as "CON" too.
    while (base.endsWith(u' '))
        base.chop(1);
    for (const QString &name : Names) {
        if (base.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (base.size() == 4 && base.at(3) >= u'1' && base.at(3) <= u'9') {
        const QStringView stem = base.first(3);
        return stem.compare(QStringLiteral("COM"), Qt::CaseInsensitive) == 0 ||
               stem.compare(QStringLiteral("LPT"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// Shortens text to at most length units without splitting a surrogate pair.
QString Cut(const QString &text, qsizetype length) {
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

void DropTrailingDotsAndBlanks(QString &name) {
    while (!name.isEmpty() && (name.endsWith(u'.') || name.endsWith(u' ')))
        name.chop(1);
}

} // namespace

std::optional<TDrawOptions> DestinationDrawOptions(const QString &targetDir, bool devicePlaylist) {
    const std::optional<TFreeSpace> space = FreeSpaceOf(targetDir);
    if (!space)
        return std::nullopt;
    TDrawOptions options;
    options.LimitBytes = space->FreeBytes;
    options.AllocationUnit = space->AllocationUnit;
    options.BytesPerFile = EntryBytesPerFile;
    options.BytesPerNameUnit = EntryBytesPerUnit;
    options.ReservedBytes = DirectoryUnitsKept * space->AllocationUnit;
    if (devicePlaylist) {
        options.BytesPerFile += LineBytesPerFile;
        options.BytesPerNameUnit += LineBytesPerUnit;
        options.ReservedBytes += space->AllocationUnit;
    }
    return options;
}

std::optional<TCopyFit> CopyFitOf(const TFileList &copyList, const QString &targetDir,
                                  bool devicePlaylist, const std::vector<bool> &present) {
    const std::optional<TDrawOptions> options = DestinationDrawOptions(targetDir, devicePlaylist);
    if (!options)
        return std::nullopt;
    TCopyFit fit;
    fit.FreeBytes = *options->LimitBytes;
    fit.NeededBytes = options->ReservedBytes;
    for (int at = 0; at < copyList.Count(); ++at) {
        if (static_cast<size_t>(at) < present.size() && present[static_cast<size_t>(at)])
            continue;
        fit.NeededBytes += DrawChargeOf(copyList.Bytes(at), copyList.Name(at).size(), *options);
    }
    return fit;
}

TFileList FilesThatFit(const TFileList &copyList, const QString &targetDir, bool devicePlaylist,
                       const std::vector<bool> &present) {
    const std::optional<TDrawOptions> options = DestinationDrawOptions(targetDir, devicePlaylist);
    if (!options)
        return copyList;
    TFileList fitting(copyList.Store());
    fitting.Reserve(copyList.Count());
    // The room left, as the draw's fill counts it: a file that fills it exactly still fits.
    qint64 room = DrawRoomBytes(QString(), *options);
    for (int at = 0; at < copyList.Count(); ++at) {
        if (static_cast<size_t>(at) < present.size() && present[static_cast<size_t>(at)]) {
            fitting.Append(copyList.Id(at));
            continue;
        }
        const qint64 bytes = DrawChargeOf(copyList.Bytes(at), copyList.Name(at).size(), *options);
        if (bytes > room)
            continue;
        room -= bytes;
        fitting.Append(copyList.Id(at));
    }
    return fitting;
}

QString CopyDoesNotFitText(const TCopyFit &fit) {
    return QCoreApplication::translate("Writing", "Не поместится: нужно %1 МБ, свободно %2 МБ")
        .arg(FormatMB(static_cast<double>(fit.NeededBytes) / 1e6),
             FormatMB(static_cast<double>(fit.FreeBytes) / 1e6));
}

bool AnyFileFits(const TFileList &list, const TDrawOptions &options) {
    if (!options.LimitBytes)
        return true;
    const qint64 room = DrawRoomBytes(QString(), options);
    // A file to convert counts as the least it may come to, which needs no look at it.
    for (int at = 0; at < list.Count(); ++at) {
        const qint64 bytes =
            options.Bytes ? options.Bytes->LeastBytesOf(list.Id(at)) : list.Bytes(at);
        if (DrawChargeOf(bytes, list.Name(at).size(), options) <= room)
            return true;
    }
    return false;
}

QString NoFileFitsText(qint64 freeBytes) {
    return QCoreApplication::translate("Writing",
                                       "На устройстве свободно %1 МБ: ни один файл не помещается")
        .arg(FormatMB(static_cast<double>(freeBytes) / 1e6));
}

QString DosFileName(const QString &name) {
    QString clean = name;
    for (QChar &c : clean) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'\\' ||
            u == u'|' || u == u'?' || u == u'*')
            c = u'_';
    }
    DropTrailingDotsAndBlanks(clean);
    if (clean.size() > MaxDosNameLength) {
        const qsizetype dot = clean.lastIndexOf(u'.');
        const qsizetype extensionLength = dot > 0 ? clean.size() - dot : 0;
        // An "extension" that would leave almost no name is no extension.
        if (extensionLength > 0 && extensionLength <= MaxDosNameLength / 2)
            clean = Cut(clean.left(dot), MaxDosNameLength - extensionLength) + clean.mid(dot);
        else
            clean = Cut(clean, MaxDosNameLength);
        DropTrailingDotsAndBlanks(clean);
    }
    if (clean.isEmpty())
        return QStringLiteral("_");
    const qsizetype dot = clean.indexOf(u'.');
    if (IsReservedDeviceName(QStringView(clean).first(dot < 0 ? clean.size() : dot)))
        clean.insert(dot < 0 ? clean.size() : dot, u'_');
    return clean;
}

QSet<QString> FoldedEntryNames(const QString &folder) {
    QSet<QString> names;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    names.reserve(entries.size());
    for (const QString &entry : entries)
        names.insert(entry.toCaseFolded());
    return names;
}

QString DevicePlaylistName(int attempt) {
    if (attempt <= 1)
        return QStringLiteral("playlist.m3u8");
    return QStringLiteral("playlist %1.m3u8").arg(attempt);
}

QByteArray DevicePlaylistBytes(const QStringList &names, const QStringList &infoLines) {
    const bool extended = !infoLines.isEmpty() && infoLines.size() == names.size();
    QByteArray bytes;
    if (extended)
        bytes += ExtendedPlaylistHeader().toUtf8() + "\r\n";
    for (qsizetype at = 0; at < names.size(); ++at) {
        const QString &name = names[at];
        if (name.contains(u'\n') || name.contains(u'\r'))
            continue;
        if (extended)
            bytes += infoLines[at].toUtf8() + "\r\n";
        bytes += name.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

QString WriteDevicePlaylist(const QString &targetDir, const QStringList &names,
                            const QSet<QString> &takenFolded, const QStringList &infoLines) {
    // The playlist is made whole beside the program first and then copied into the folder
    // the way every file is, so that it never takes the place of a file there, not even one
    // that appears meanwhile, and a failure leaves nothing under its name.
    QTemporaryDir work;
    const QString draft = work.filePath(DevicePlaylistName(1));
    if (!work.isValid())
        ThrowWriteError(targetDir + u'/' + DevicePlaylistName(1));
    QSaveFile file(draft);
    const QByteArray bytes = DevicePlaylistBytes(names, infoLines);
    if (!file.open(QIODevice::WriteOnly) || !CommitWholeContent(file, bytes))
        ThrowWriteError(targetDir + u'/' + DevicePlaylistName(1));
    constexpr int MaxAttempts = 10000;
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        const QString name = DevicePlaylistName(attempt);
        if (takenFolded.contains(name.toCaseFolded()))
            continue;
        const TFileCopyResult result = CopyFileNoReplace(draft, targetDir + u'/' + name);
        if (result.outcome == TFileCopyResult::Copied)
            return name;
        if (result.outcome == TFileCopyResult::Failed)
            ThrowWriteError(targetDir + u'/' + name);
    }
    ThrowWriteError(targetDir + u'/' + DevicePlaylistName(1));
}
