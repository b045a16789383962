// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/devices/refresh.h"

#include "core/convert/convertestimate.h"
#include "core/lists/formatmb.h"
#include "core/platform/errors.h"
#include "core/platform/filesystem.h"
#include "core/platform/regularfile.h"
#include "core/platform/syncfs.h"
#include "core/tags/playlistinfo.h"
#include "core/writing/devicefit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace {

// Room the record takes for each file it lists, generously: it is written anew beside the old
// one before it takes its place, so it counts twice.
constexpr qint64 RecordBytesPerFile = 1024;
// The part of the record that does not grow with the number of files.
constexpr qint64 RecordBytesFixed = 4096;

// File systems hand out whole units: with a unit of 4096, 5000 bytes take 8192 and 8192 stay 8192.
// A unit of 0 or 1 leaves the count as it is, which also avoids a division by zero.
qint64 RoundUp(qint64 bytes, qint64 unit) {
    return unit <= 1 ? bytes : (bytes + unit - 1) / unit * unit;
}

// Decimal megabytes: 1500000 bytes are 1.5 MB.
QString MBText(qint64 bytes) {
    return FormatMB(static_cast<double>(bytes) / 1e6);
}

QString FolderOf(const QString &path) {
    // "Music/01 Song.mp3" gives "Music"; a file directly at the root gives an empty folder, which
    // Joined turns back into a bare name without a leading slash.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString NameOf(const QString &path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString Joined(const QString &folder, const QString &name) {
    return folder.isEmpty() ? name : folder + u'/' + name;
}

// The padding of the numbers of a device with this many files of ours: at least two digits,
// as players sort names by their text.
int NumberWidthFor(qsizetype files) {
    // The width follows the digits of the count: 99 files give 2, 100 give 3.
    return std::max<int>(2, static_cast<int>(QString::number(files).size()));
}

QString NumberText(int number, int width) {
    return QString::number(number).rightJustified(width, u'0');
}

// The name of a file of ours without the number a run put in front of it.
QString UnnumberedName(const TRecordedFile &file) {
    // The recorded number decides, not the look of the name: "01 Song.mp3" written with number 1
    // becomes "Song.mp3", while "99 Songs.mp3" recorded with number 0 keeps its 99.
    const QString name = NameOf(file.Path);
    if (file.Number == 0)
        return name;
    const qsizetype blank = name.indexOf(u' ');
    return blank > 0 ? name.mid(blank + 1) : name;
}

// The number in front of a copy's name that a numbered run wrote.
int NumberInName(const QString &name) {
    // "12 Song.mp3" gives 12. A name without a blank, or with other text before the first one,
    // gives 0, the value that stands for no number.
    const qsizetype blank = name.indexOf(u' ');
    bool ok = false;
    const int number = blank > 0 ? name.left(blank).toInt(&ok) : 0;
    return ok ? number : 0;
}

// Writes the playlist of ours: in place of the one of ours when it is still as written (a new
// file renamed over it), otherwise under the first name that is free, never over a file that is
// not ours.
std::optional<TRecordedFile> WriteOwnPlaylist(const QString &root, const QString &subFolder,
                                              const TDeviceRecord &record,
                                              const TPlaylistTags &tags, QString &failure) {
    QStringList names;
    QStringList sources;
    for (const TRecordedFile &file : record.Files) {
        sources << file.Source;
        const QString folder = FolderOf(file.Path);
        names << (folder == subFolder
                      ? NameOf(file.Path)
                      : QDir(root + u'/' + subFolder).relativeFilePath(root + u'/' + file.Path));
    }
    const QString folder = subFolder.isEmpty() ? root : root + u'/' + subFolder;
    const QStringList infoLines = tags.InfoLinesOf(sources);
    QString written;
    if (record.Playlist && FolderOf(record.Playlist->Path) == subFolder &&
        IsAsWritten(root, *record.Playlist)) {
        written = record.Playlist->Path;
        QSaveFile file(root + u'/' + written);
        if (!file.open(QIODevice::WriteOnly) ||
            !CommitWholeContent(file, DevicePlaylistBytes(names, infoLines))) {
            failure = root + u'/' + written + QStringLiteral(": ") + file.errorString();
            return std::nullopt;
        }
    } else {
        try {
            written = Joined(
                subFolder, WriteDevicePlaylist(folder, names, FoldedEntryNames(folder), infoLines));
        } catch (const EAppError &error) {
            failure = error.Message();
            return std::nullopt;
        }
    }
    std::optional<TRecordedFile> playlist = DescribeFile(root, written);
    if (playlist)
        playlist->Run = record.LastRun;
    return playlist;
}

// What a new file comes to on the device, as the plan's draw counted it: a file to convert by
// its estimated converted size.
qint64 BytesOf(const TDevicePlan &plan, int at) {
    return plan.Fit.Bytes ? plan.Fit.Bytes->BytesOf(plan.Write.Id(at)) : plan.Write.Bytes(at);
}

// The room a new file takes on the device, as the plan's draw counted it.
qint64 ChargeOf(const TDevicePlan &plan, int at) {
    const TDrawOptions &fit = plan.Fit;
    return RoundUp(BytesOf(plan, at), std::max<qint64>(1, fit.AllocationUnit)) + fit.BytesPerFile +
           fit.BytesPerNameUnit * plan.Write.Name(at).size();
}

// The room the device's record takes on it.
qint64 RecordRoom(const QString &root, qint64 unit) {
    const QFileInfo record(DeviceRecordPath(root));
    return record.isFile() ? RoundUp(record.size(), unit) : 0;
}

// The room for the new files that the room free on the device leaves, as the plan's draw
// counted it. The room kept back for the record holds what it has grown by since the plan.
qint64 RoomForNewFiles(const TDevicePlan &plan, qint64 freeBytes) {
    const qint64 recordGrown =
        std::max<qint64>(0, RecordRoom(plan.Settings.Root, plan.AllocationUnit) - plan.RecordBytes);
    return freeBytes + recordGrown - plan.Settings.KeepFreeBytes - plan.Fit.ReservedBytes;
}

// How many of the new files, from the first, the room free on the device holds.
int FilesThatFit(const TDevicePlan &plan, qint64 freeBytes) {
    qint64 room = RoomForNewFiles(plan, freeBytes);
    for (int at = 0; at < plan.Write.Count(); ++at) {
        room -= ChargeOf(plan, at);
        if (room < 0)
            return at;
    }
    return plan.Write.Count();
}

// The new files that the device holds now. Some file systems (exFAT through FUSE) report the
// room of the files removed a little late: the free space is read again for a moment before
// the list is cut from its end, which is said in the result. With the conversion on, the room
// of the draw becomes no more than the room found.
TFileList WriteListThatFits(const TDevicePlan &plan, TDeviceRunResult &result,
                            std::shared_ptr<const TConvertRoom> &room) {
    constexpr int Attempts = 20;
    constexpr unsigned long PauseMs = 50;
    room = plan.Room;
    const auto roomFound = [&](qint64 freeBytes) {
        if (!plan.Room)
            return;
        auto smaller = std::make_shared<TConvertRoom>(*plan.Room);
        smaller->RoomBytes =
            std::max<qint64>(0, std::min(plan.Room->RoomBytes, RoomForNewFiles(plan, freeBytes)));
        room = std::move(smaller);
    };
    int fitting = plan.Write.Count();
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const std::optional<TFreeSpace> space = FreeSpaceOf(plan.Settings.Root);
        if (!space)
            return plan.Write; // the copies say what is wrong
        fitting = FilesThatFit(plan, space->FreeBytes);
        roomFound(space->FreeBytes);
        if (fitting == plan.Write.Count())
            return plan.Write;
        if (attempt == 0)
            (void)SyncFileSystemOf(plan.Settings.Root);
        QThread::msleep(PauseMs);
    }
    TFileList write(plan.Write.Store());
    write.Reserve(fitting);
    for (int at = 0; at < plan.Write.Count(); ++at) {
        if (at < fitting) {
            write.Append(plan.Write.Id(at));
            continue;
        }
        ++result.LeftOut;
        result.LeftOutBytes += plan.Write.Bytes(at);
    }
    return write;
}

} // namespace

QString TDeviceRunSettings::TargetFolder() const {
    return SubFolder.isEmpty() ? Root : Root + u'/' + SubFolder;
}

TDrawPlan TDeviceRunSettings::DrawPlan() const {
    TDrawPlan draw = Draw;
    draw.Target = TargetFolder();
    draw.Convert = Convert.Rule;
    return draw;
}

TDeviceRunSettings DeviceRunSettingsOf(const TDeviceProfile &profile, const QString &root) {
    TDeviceRunSettings settings;
    settings.Root = root;
    settings.SubFolder =
        SubFolderOnDevice(root, DeviceDestination(root, profile)).value_or(QString());
    settings.Numbered = profile.Numbered;
    settings.Playlist = profile.Playlist;
    settings.KeepFreeBytes = profile.KeepFreeBytes();
    settings.FixedSize = profile.SizeRule == TDeviceSizeRule::Fixed;
    settings.Draw.LimitText = profile.Size;
    settings.Layout = profile.Layout;
    settings.Convert = profile.Convert.Options();
    return settings;
}

void SetRefreshDraw(TDeviceRunSettings &settings, const TDrawOrderOptions &order,
                    const QString &historyFile) {
    settings.Draw.Fill = true;
    settings.Draw.Order = order;
    settings.Draw.Order.Fresh = true;
    settings.Draw.HistoryFile = historyFile;
}

std::optional<TDevicePlan> PlanDeviceRun(const TFileList &fullList,
                                         const TDeviceRunSettings &settings,
                                         const TProgressFunction &progress) {
    const std::optional<TDrawOptions> fit =
        DestinationDrawOptions(settings.Root, settings.Playlist);
    const std::optional<TFreeSpace> space = FreeSpaceOf(settings.Root);
    if (!fit || !space)
        return std::nullopt;
    TDevicePlan plan;
    plan.Settings = settings;
    plan.Record = ReadDeviceRecord(settings.Root);
    plan.FreeNowBytes = space->FreeBytes;
    plan.AllocationUnit = space->AllocationUnit;
    plan.RecordBytes = RecordRoom(settings.Root, plan.AllocationUnit);
    QSet<QString> onDevice; // the sources of the files of ours that stay
    qint64 freed = 0;
    for (const TRecordedFile &file : plan.Record.Files) {
        if (!IsAsWritten(settings.Root, file)) {
            // Changed since it was written, or gone: a file that is there is the user's now.
            if (QFileInfo::exists(settings.Root + u'/' + file.Path))
                plan.Kept.push_back({file, TKeptReason::Changed});
            continue;
        }
        const bool sourceGone = !QFileInfo(file.Source).isFile();
        if (settings.Replace && !sourceGone) {
            plan.Remove.push_back(file);
            plan.RemoveBytes += file.Size;
            freed += RoundUp(file.Size, plan.AllocationUnit);
            continue;
        }
        if (settings.Replace)
            plan.Kept.push_back({file, TKeptReason::SourceGone});
        plan.Stay.push_back(file);
        onDevice.insert(file.Source);
    }
    // A file that stays on the device is not drawn a second time.
    TFileList candidates(fullList.Store());
    candidates.Reserve(fullList.Count());
    for (int at = 0; at < fullList.Count(); ++at) {
        if (onDevice.isEmpty() || !onDevice.contains(fullList.Path(at)))
            candidates.Append(fullList.Id(at));
    }
    TDrawOptions options = *fit;
    options.Fill = settings.Draw.Fill;
    const qint64 recordBytes =
        RecordBytesFixed + static_cast<qint64>(plan.Stay.size()) * RecordBytesPerFile;
    options.ReservedBytes += 2 * RoundUp(recordBytes, plan.AllocationUnit);
    options.BytesPerFile += 2 * RecordBytesPerFile;
    options.LimitBytes = std::max<qint64>(0, plan.FreeNowBytes + freed - settings.KeepFreeBytes);
    if (settings.FixedSize)
        options.LimitBytes = std::min(*options.LimitBytes, MBTextToBytes(settings.Draw.LimitText));
    plan.Fit = options;
    const TDrawOutcome drawn =
        DrawFromPlan(candidates, settings.DrawPlan(), options, plan.Write, progress);
    plan.DrawFinished = drawn.Finished;
    // The files to convert count as the draw counted them.
    if (drawn.Room) {
        plan.Room = drawn.Room;
        plan.Fit.Bytes = drawn.Room->Counting.Bytes;
    }
    plan.WriteBytes = drawn.EstimatedBytes;
    qint64 taken = 0;
    for (int at = 0; at < plan.Write.Count(); ++at)
        taken += RoundUp(BytesOf(plan, at), plan.AllocationUnit);
    plan.FreeAfterBytes = std::max<qint64>(0, plan.FreeNowBytes + freed - taken);
    return plan;
}

// The removed and written amounts are plain file sizes, but the free space left is reckoned in
// whole allocation units, so the three figures need not add up exactly.
QString DevicePlanSummary(const TDevicePlan &plan) {
    return QCoreApplication::translate(
               "Devices",
               "Удалить: %1 файлов (%2 МБ) · Записать: %3 файлов (%4 МБ) · Останется свободно: "
               "%5 МБ")
        .arg(plan.Remove.size())
        .arg(MBText(plan.RemoveBytes))
        .arg(plan.Write.Count())
        .arg(MBText(plan.WriteBytes), MBText(plan.FreeAfterBytes));
}

QString DevicePlanText(const TDevicePlan &plan) {
    QStringList lines{DevicePlanSummary(plan)};
    for (const TKeptFile &kept : plan.Kept) {
        const QString path = QDir::toNativeSeparators(plan.Settings.Root + u'/' + kept.File.Path);
        // Both texts have one placeholder, so the path is filled in after the choice.
        lines << (kept.Reason == TKeptReason::Changed
                      ? QCoreApplication::translate("Devices",
                                                    "Остаётся: %1 (изменён после записи)")
                      : QCoreApplication::translate("Devices",
                                                    "Остаётся: %1 (источника больше нет)"))
                     .arg(path);
    }
    return lines.join(u'\n');
}

QString RemovalOperationText() {
    return QCoreApplication::translate("Devices", "удаление файлов прошлых запусков.");
}

TDeviceRunResult RunDevicePlan(const TDevicePlan &plan, const TProgressFunction &progress,
                               const TProgressWordsFunction &words) {
    TDeviceRunResult result;
    const QString root = plan.Settings.Root;
    const QString subFolder = plan.Settings.SubFolder;
    // The record as it goes on: only the files of ours that are there as written.
    TDeviceRecord record;
    record.LastRun = plan.Record.LastRun;
    record.Playlist = plan.Record.Playlist;
    QSet<QString> ours; // what the plan found as written
    for (const TRecordedFile &file : plan.Stay)
        ours.insert(file.Path);
    for (const TRecordedFile &file : plan.Remove)
        ours.insert(file.Path);
    for (const TRecordedFile &file : plan.Record.Files) {
        if (ours.contains(file.Path))
            record.Files.push_back(file);
    }
    const auto finish = [&] {
        if (plan.Settings.Playlist) {
            if (record.Files.empty()) {
                // Nothing of ours to play: a playlist of ours goes with the files.
                if (record.Playlist && IsAsWritten(root, *record.Playlist))
                    QFile::remove(root + u'/' + record.Playlist->Path);
                record.Playlist.reset();
            } else {
                record.Playlist =
                    WriteOwnPlaylist(root, subFolder, record,
                                     TPlaylistTags(plan.Write.Store(), plan.Settings.Draw.Tags),
                                     result.PlaylistFailure);
                if (record.Playlist)
                    result.Playlist = record.Playlist->Path;
            }
        }
        const TResult<void> written = WriteDeviceRecord(root, record);
        if (!written)
            result.RecordFailure = written.Error().Text();
        if (words)
            words(QString(), true);
        progress(ProgressStart(),
                 QCoreApplication::translate("Writing", "запись данных на устройство."), 0, 0, 0);
        const TResult<void> synced = SyncFileSystemOf(root);
        if (!synced && result.Copy.SyncFailure.isEmpty())
            result.Copy.SyncFailure = synced.Error().Text();
        if (const std::optional<TFreeSpace> space = FreeSpaceOf(root))
            result.FreeBytes = space->FreeBytes;
        progress(ProgressStop(), QString(), 0, 0, 0);
        return result;
    };

    // The removals, each only while the file is still as written. The files that are no longer
    // ours leave the record afterwards, all at once.
    QSet<QString> leaving;
    const auto dropLeaving = [&] {
        std::erase_if(record.Files,
                      [&](const TRecordedFile &file) { return leaving.contains(file.Path); });
    };
    const int removals = static_cast<int>(plan.Remove.size());
    for (int at = 0; at < removals; ++at) {
        const TRecordedFile &file = plan.Remove[static_cast<size_t>(at)];
        if (!progress(ProgressStart(), RemovalOperationText(), 0, removals, at)) {
            result.Cancelled = true;
            dropLeaving();
            return finish();
        }
        if (!IsAsWritten(root, file)) {
            leaving.insert(file.Path);
            continue;
        }
        QFile target(root + u'/' + file.Path);
        if (target.remove()) {
            ++result.Removed;
            result.RemovedBytes += file.Size;
            leaving.insert(file.Path);
        } else {
            result.FailureLines << target.fileName() + QStringLiteral(": ") + target.errorString();
        }
    }
    dropLeaving();
    // The record stays true while the copies go on: a run cut off by a power cut leaves at worst
    // files that no record lists, which are then the user's, never a record of files that are
    // not ours.
    if (const TResult<void> written = WriteDeviceRecord(root, record); !written)
        result.RecordFailure = written.Error().Text();

    // The room the removals freed, as the device tells it now.
    std::shared_ptr<const TConvertRoom> room = plan.Room;
    const TFileList write =
        plan.Write.IsEmpty() ? plan.Write : WriteListThatFits(plan, result, room);

    // The numbers: the files of ours that stay first, in their order, then the new ones.
    const qsizetype total = record.Files.size() + static_cast<qsizetype>(write.Count());
    const int width = NumberWidthFor(total);
    if (plan.Settings.Numbered) {
        int number = 0;
        for (TRecordedFile &file : record.Files) {
            ++number;
            const QString folder = FolderOf(file.Path);
            const QString wanted =
                Joined(folder, NumberText(number, width) + u' ' + UnnumberedName(file));
            if (wanted == file.Path)
                continue;
            if (!IsAsWritten(root, file) ||
                !QFile::rename(root + u'/' + file.Path, root + u'/' + wanted)) {
                result.FailureLines
                    << root + u'/' + file.Path + QStringLiteral(": ") +
                           QCoreApplication::translate("Devices", "не удалось переименовать в «%1»")
                               .arg(NameOf(wanted));
                continue;
            }
            file.Path = wanted;
            file.Number = number;
            ++result.Renamed;
        }
    }

    if (!write.IsEmpty()) {
        const QString target = plan.TargetFolder();
        if (!QDir().mkpath(target)) {
            result.FailureLines << target + QStringLiteral(": ") +
                                       QCoreApplication::translate("Devices",
                                                                   "не удалось создать папку");
            return finish();
        }
        TCopyOptions options;
        options.FirstNumber = static_cast<int>(record.Files.size()) + 1;
        options.NumberWidth = width;
        options.Naming = plan.Settings.Layout.Naming;
        options.Layout = plan.Settings.Layout.Layout;
        options.Convert = plan.Settings.Convert;
        options.Convert.Room = room;
        options.Tags = plan.Settings.Draw.Tags;
        options.TagCacheFile = plan.Settings.Draw.TagCacheFile;
        result.Copy =
            CopyListedFiles(write, target, plan.Settings.Numbered, progress, options, words);
        result.Cancelled = result.Copy.Cancelled;
        const int run = record.LastRun + 1;
        for (qsizetype at = 0; at < result.Copy.WrittenTargets.size(); ++at) {
            // Below the target folder, sub-folders of the player's limits included.
            const QString path =
                Joined(subFolder, result.Copy.WrittenTargets[at].mid(target.size() + 1));
            std::optional<TRecordedFile> file = DescribeFile(root, path);
            if (!file)
                continue; // gone already: nothing of ours to record
            file->Source = result.Copy.Written[at];
            file->Run = run;
            result.WrittenBytes += file->Size;
            file->Number = plan.Settings.Numbered ? NumberInName(NameOf(path)) : 0;
            record.Files.push_back(*file);
        }
        if (!result.Copy.WrittenTargets.isEmpty())
            record.LastRun = run;
        // A copy that failed or was passed over leaves a gap in the numbers: the new files
        // close it, since they are ours and as written.
        if (plan.Settings.Numbered) {
            int number = 0;
            for (TRecordedFile &file : record.Files) {
                ++number;
                if (file.Run != run || file.Number == number)
                    continue;
                const QString wanted = Joined(FolderOf(file.Path), NumberText(number, width) +
                                                                       u' ' + UnnumberedName(file));
                if (QFile::rename(root + u'/' + file.Path, root + u'/' + wanted)) {
                    file.Path = wanted;
                    file.Number = number;
                }
            }
        }
    }
    return finish();
}

QString DeviceRunClosingMessage(const TDeviceRunResult &result) {
    QStringList lines;
    lines << (result.Cancelled ? QCoreApplication::translate("Devices", "Прервано")
                               : QCoreApplication::translate("Writing", "Готово"))
          << QString()
          << QCoreApplication::translate("Devices", "Записано: %1 файлов (%2 МБ)")
                 .arg(result.Copy.Copied)
                 .arg(MBText(result.WrittenBytes))
          << QCoreApplication::translate("Devices", "Удалено: %1 файлов (%2 МБ)")
                 .arg(result.Removed)
                 .arg(MBText(result.RemovedBytes));
    if (result.Renamed != 0)
        lines << QCoreApplication::translate("Devices", "Переименовано для устройства: %1")
                     .arg(result.Renamed);
    if (result.Copy.Skipped != 0)
        lines << QCoreApplication::translate("Writing",
                                             "Пропущено (файл с таким именем уже есть): %1")
                     .arg(result.Copy.Skipped);
    lines << CopyNotWrittenLines(result.Copy);
    if (result.Copy.Failed != 0)
        lines << QCoreApplication::translate("Writing", "Не скопировано из-за ошибок: %1")
                     .arg(result.Copy.Failed);
    if (result.LeftOut != 0)
        lines << QCoreApplication::translate(
                     "Devices", "Не поместилось после удаления: %1 файлов (%2 МБ), не записаны")
                     .arg(result.LeftOut)
                     .arg(MBText(result.LeftOutBytes));
    lines << result.Copy.FailureLines << result.FailureLines;
    if (!result.PlaylistFailure.isEmpty())
        lines << QCoreApplication::translate("Writing", "Плейлист не записан: %1")
                     .arg(result.PlaylistFailure);
    if (!result.RecordFailure.isEmpty())
        lines << QCoreApplication::translate("Devices",
                                             "Запись о файлах устройства не сохранена: %1")
                     .arg(result.RecordFailure);
    if (!result.Copy.SyncFailure.isEmpty())
        lines << result.Copy.SyncFailure;
    lines
        << QCoreApplication::translate("Devices", "Свободно: %1 МБ").arg(MBText(result.FreeBytes));
    return lines.join(u'\n');
}
