// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/writer.h"

#include "core/convert/convertahead.h"
#include "core/lists/formatmb.h"
#include "core/platform/errors.h"
#include "core/platform/filecopy.h"
#include "core/platform/filesystem.h"
#include "core/platform/makefolder.h"
#include "core/platform/pathcodec.h"
#include "core/platform/systemtext.h"
#include "core/platform/writebehind.h"
#include "core/writing/copylayout.h"
#include "core/writing/devicefit.h"
#include "core/writing/deviceflush.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

bool TargetFolderExists(const QString &path) {
    return IsExistingFolder(path);
}

QString NumberPart(int row, int rowCount) {
    const QString width = QString::number(rowCount);
    return QString::number(row).rightJustified(width.size(), u'0');
}

QString CopyTargetPath(const QString &targetDir, const QString &source, int row, int rowCount,
                       bool numbered) {
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);
    if (numbered)
        return targetDir + u'/' + NumberPart(row, rowCount) + u' ' + name;
    return targetDir + u'/' + name;
}

QString CopyOperationText() {
    return QCoreApplication::translate("Writing", "запись выбранных файлов в конечную папку.");
}

QString PlaylistOperationText() {
    return QCoreApplication::translate("Writing", "создание плейлиста Winamp.");
}

namespace {

// The names taken in the folders a run writes into, for a file system that does not tell names
// apart by their letter case: each folder's entries are read once, when a copy first goes there.
class TTargetNames {
public:
    TTargetNames(const QString &targetDir, bool dosNames)
        : m_targetDir(targetDir)
        , m_dosNames(dosNames) {}

    // True when a name that differs only in letter case is taken already, where case does not
    // tell names apart (the file system itself may still tell them apart through a FUSE
    // driver, but the devices that read it do not).
    bool IsTaken(const QString &path) {
        return m_dosNames && NamesIn(FolderOf(path)).contains(NameOf(path).toCaseFolded());
    }
    void Take(const QString &path) {
        if (m_dosNames)
            NamesIn(FolderOf(path)).insert(NameOf(path).toCaseFolded());
    }
    // The names taken in the target folder itself.
    const QSet<QString> &Taken() { return m_dosNames ? NamesIn(m_targetDir) : m_none; }

    static QString NameOf(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }
    static QString FolderOf(const QString &path) { return path.left(path.lastIndexOf(u'/')); }

private:
    QSet<QString> &NamesIn(const QString &folder) {
        auto found = m_taken.find(folder);
        if (found == m_taken.end())
            found = m_taken.insert(folder, FoldedEntryNames(folder));
        return *found;
    }

    QString m_targetDir;
    bool m_dosNames;
    QHash<QString, QSet<QString>> m_taken; // folded, by folder
    const QSet<QString> m_none;
};

// Where the copies of a list go, as a copy run puts them.
std::vector<TCopyPlace> PlacesOf(const TFileList &list, bool numbered, const TCopyOptions &options,
                                 bool dosNames) {
    const TTagTable *tags = options.Naming != TDeviceNaming::Source ? options.Tags.get() : nullptr;
    std::vector<TCopyNameSource> sources(static_cast<size_t>(list.Count()));
    for (int at = 0; at < list.Count(); ++at) {
        TCopyNameSource &source = sources[static_cast<size_t>(at)];
        source.Name = list.Name(at).toString();
        if (tags && tags->IsRead(list.Id(at)))
            source.Tags = tags->Record(list.Id(at));
    }
    TCopyLayoutOptions layout;
    layout.Naming = options.Naming;
    layout.Layout = options.Layout;
    layout.Numbered = numbered;
    // A run that follows a device's numbers starts at FirstNumber; a count of NumberWidth digits
    // pads every number to them.
    layout.FirstNumber = options.FirstNumber;
    layout.NumberWidth = options.NumberWidth > 0
                             ? options.NumberWidth
                             : static_cast<int>(QString::number(list.Count() + 1).size());
    layout.DosNames = dosNames;
    return LayOutCopies(sources, layout);
}

// Whether the copy of each file of a list is in the target folder already, where a copy run
// would put it.
std::vector<bool> CopiesPresent(const TFileList &list, const QString &targetDir, bool numbered,
                                const TCopyOptions &options) {
    const std::vector<TCopyPlace> places =
        PlacesOf(list, numbered, options, HasDosNames(targetDir));
    std::vector<bool> present(places.size());
    for (size_t at = 0; at < places.size(); ++at) {
        if (places[at].OverFolderLimit)
            continue;
        const QFileInfo target(targetDir + u'/' + places[at].Path);
        present[at] = target.exists() || target.isSymLink();
    }
    return present;
}

QString NoRoomReason() {
    return QCoreApplication::translate("Writing", "не поместился в свободное место");
}

QString OverFolderLimitReason(int folders) {
    return QCoreApplication::translate("Writing", "нужна папка сверх предела устройства (%1)")
        .arg(folders);
}

QString TooLargeReason() {
    return QCoreApplication::translate("Writing",
                                       "файл от 4 ГБ, а файловая система FAT таких не хранит");
}

using TClock = std::chrono::steady_clock;

// How often a copy reports while data moves, and how long before it guesses the time left.
constexpr auto CopyStepEvery = std::chrono::milliseconds(40);
constexpr double SecondsBeforeTimeLeft = 3.0;

qint32 CopyGaugePosition(qint64 done, qint64 total) {
    if (total <= 0)
        return 0;
    return static_cast<qint32>(std::min<qint64>(CopyGaugeMax, done * CopyGaugeMax / total));
}

} // namespace

std::optional<TCopyFit> CheckCopyFits(const TFileList &copyList, const QString &targetDir,
                                      bool numbered, const TCopyOptions &options) {
    if (options.Convert.IsActive())
        return std::nullopt;
    std::optional<TCopyFit> fit = CopyFitOf(copyList, targetDir, options.DevicePlaylist);
    // Only a list that seems too large has its copies looked for, one by one.
    if (fit && !fit->Fits())
        fit = CopyFitOf(copyList, targetDir, options.DevicePlaylist,
                        CopiesPresent(copyList, targetDir, numbered, options));
    return fit;
}

QString CopyProgressWords(int file, int files, qint64 doneBytes, qint64 totalBytes,
                          const QString &name, double secondsLeft) {
    QString words = QCoreApplication::translate("Writing", "файл %1 из %2, %3 из %4 МБ")
                        .arg(file)
                        .arg(files)
                        .arg(FormatMB(static_cast<double>(doneBytes) / 1e6),
                             FormatMB(static_cast<double>(totalBytes) / 1e6));
    words += u'\n' + name;
    if (secondsLeft >= 0) {
        const qint64 seconds = std::llround(secondsLeft);
        //: The time left, in minutes and seconds.
        words += u'\n' + QCoreApplication::translate("Writing", "осталось около %1:%2")
                             .arg(seconds / 60)
                             .arg(seconds % 60, 2, 10, QChar(u'0'));
    }
    return words;
}

TCopyRunResult CopyListedFiles(const TFileList &listed, const QString &targetDir, bool numbered,
                               const TProgressFunction &progress, const TCopyOptions &options,
                               const TProgressWordsFunction &words) {
    const QString operationText = CopyOperationText();
    TCopyRunResult result;
    // A flush that an earlier run left going on ends first: two runs never write to a device
    // at once, and its data is on the device before more is put there.
    for (const std::shared_ptr<TDeviceFlush> &earlier : RunningFlushes()) {
        if (!WaitWithProgress(*earlier, progress, words)) {
            result.Cancelled = true;
            result.FlushGoingOn = earlier;
            return result;
        }
    }
    RemoveStaleTemporaryFiles(targetDir); // left by a copy that was killed part-way
    const bool dosNames = HasDosNames(targetDir);
    const bool fatLimit = HasFatFileSizeLimit(targetDir);
    TTargetNames names(targetDir, dosNames);
    const auto leaveOut = [&](const QString &source, int &count, const QString &reason) {
        ++count;
        if (result.NotWrittenLines.size() < MaxFailureLines)
            result.NotWrittenLines << source + QStringLiteral(": ") + reason;
    };
    // The files that cannot go are left out before any copy, so that the numbers of those that
    // go follow each other. The sizes of files to convert are known only once converted.
    const bool converting = options.Convert.IsActive();
    TFileList placed(listed.Store());
    {
        // The copies there already take no more room: they are passed over as they stand.
        const TFileList fitting =
            options.OnlyWhatFits && !converting
                ? FilesThatFit(listed, targetDir, options.DevicePlaylist,
                               CopiesPresent(listed, targetDir, numbered, options))
                : listed;
        placed.Reserve(fitting.Count());
        int next = 0; // in fitting, which holds the files of the list that fit in their order
        for (int at = 0; at < listed.Count(); ++at) {
            if (next >= fitting.Count() || fitting.Id(next) != listed.Id(at)) {
                leaveOut(listed.Path(at), result.NoRoom, NoRoomReason());
                continue;
            }
            ++next;
            if (fatLimit && !converting && TooLargeForFat(listed.Bytes(at))) {
                leaveOut(listed.Path(at), result.TooLarge, TooLargeReason());
                continue;
            }
            placed.Append(listed.Id(at));
        }
    }
    // Where each copy goes; those beyond the player's folders are left out as well.
    std::vector<TCopyPlace> places = PlacesOf(placed, numbered, options, dosNames);
    TFileList copyList(listed.Store());
    copyList.Reserve(placed.Count());
    std::vector<TCopyPlace> placeOf;
    placeOf.reserve(places.size());
    for (int at = 0; at < placed.Count(); ++at) {
        TCopyPlace &place = places[static_cast<size_t>(at)];
        if (place.OverFolderLimit) {
            leaveOut(placed.Path(at), result.OverFolderLimit,
                     OverFolderLimitReason(options.Layout.MaxFolders));
            continue;
        }
        copyList.Append(placed.Id(at));
        placeOf.push_back(std::move(place));
    }
    QSet<QString> foldersMade;
    QStringList playlist; // the paths of this run's files that are in the folder now
    const int files = copyList.Count();
    const int rowCount = files + 1;
    // The bar moves by bytes: the list's total is known before the first copy.
    const qint64 totalBytes = copyList.TotalBytes();
    const auto started = TClock::now();
    qint64 doneBytes = 0; // of the files before the current one
    int file = 0;
    std::optional<TClock::time_point> wordsShown;
    // The device writes while the copy goes on, not only at the flush.
    TWriteBehind writeBehind;
    // The files to convert are converted a few files ahead of the copy; the copies are still
    // made one after another in the list's order, the order in which a FAT folder lists them.
    const std::unique_ptr<TConvertAhead> convert = StartConversions(copyList, options.Convert);
    const auto writePlaylist = [&] {
        if (!options.DevicePlaylist || playlist.isEmpty())
            return;
        try {
            result.Playlist = WriteDevicePlaylist(targetDir, playlist, names.Taken());
        } catch (const EAppError &error) {
            result.PlaylistFailure = error.Message();
        }
    };
    // A cancel keeps what was copied: the playlist names those files, and their data goes on
    // to the device while the user is told that it does.
    const auto cancelled = [&] {
        result.Cancelled = true;
        writePlaylist();
        if (result.Copied > 0 || !result.Playlist.isEmpty())
            result.FlushGoingOn = TDeviceFlush::Start(targetDir);
        return result;
    };
    const auto step = [&](qint64 done, const QString &source) {
        // The words change with every file but are drawn at most as often as a copy reports
        // from inside a file: drawing them for each of many small files would cost more than
        // copying them.
        const auto now = TClock::now();
        if (words && (!wordsShown || now - *wordsShown >= CopyStepEvery)) {
            wordsShown = now;
            const double elapsed = std::chrono::duration<double>(now - started).count();
            const double left =
                elapsed >= SecondsBeforeTimeLeft && done > 0 && totalBytes > done
                    ? elapsed * static_cast<double>(totalBytes - done) / static_cast<double>(done)
                    : -1.0;
            QString text = CopyProgressWords(file, files, done, totalBytes,
                                             QDir::toNativeSeparators(source), left);
            if (convert)
                text += u'\n' + ConvertedWords(convert->ConvertedCount());
            words(text, false);
        }
        return progress(ProgressStart(), operationText, 0, CopyGaugeMax,
                        CopyGaugePosition(done, totalBytes));
    };
    for (int row = 1; row < rowCount; ++row) {
        const QString source = copyList.Path(row - 1);
        ++file;
        if (!step(doneBytes, source))
            return cancelled();
        const TPreparedSource prepared =
            convert ? convert->Take(row - 1, [&] { return !step(doneBytes, source); })
                    : TPreparedSource{TPreparedSource::AsIs, source, {}, 0, {}, false};
        if (prepared.Kind == TPreparedSource::Cancelled)
            return cancelled();
        if (prepared.Kind == TPreparedSource::Failed) {
            doneBytes += copyList.Bytes(row - 1);
            if (++result.Failed <= MaxFailureLines)
                result.FailureLines << source + QStringLiteral(": ") + prepared.Reason;
            continue;
        }
        if (fatLimit && prepared.Kind == TPreparedSource::Converted &&
            TooLargeForFat(prepared.Bytes)) {
            doneBytes += copyList.Bytes(row - 1);
            leaveOut(source, result.TooLarge, TooLargeReason());
            continue;
        }
        const TCopyPlace &place = placeOf[static_cast<size_t>(row - 1)];
        // A converted file's new extension is no change of its name for the device, though it
        // may be longer than the one the file was placed with.
        const QString relative =
            prepared.Kind == TPreparedSource::Converted
                ? WithNameWithin(ConvertedFileName(place.Path, options.Convert.Rule.Target),
                                 options.Layout.MaxNameLength)
                : place.Path;
        const QString target = targetDir + u'/' + relative;
        if (const QString folder = TTargetNames::FolderOf(target);
            folder != targetDir && !foldersMade.contains(folder)) {
            if (const TResult<void> made = MakeFolderWithParents(folder); !made) {
                doneBytes += copyList.Bytes(row - 1);
                if (++result.Failed <= MaxFailureLines)
                    result.FailureLines << source + QStringLiteral(": ") + made.Error().Reason;
                continue;
            }
            foldersMade.insert(folder);
        }
        auto lastStep = TClock::now();
        const auto copyProgress = [&](qint64 copied) {
            if (TClock::now() - lastStep < CopyStepEvery)
                return true;
            const bool goOn = step(doneBytes + copied, source);
            lastStep = TClock::now();
            return goOn;
        };
        // A name taken in another letter case is passed over before any data moves.
        const TFileCopyResult copy =
            names.IsTaken(target) ? TFileCopyResult{TFileCopyResult::TargetExists, {}}
                                  : CopyFileNoReplace(prepared.Path, target, TFileCopyMethods(),
                                                      copyProgress, &writeBehind);
        doneBytes += copyList.Bytes(row - 1);
        switch (copy.outcome) {
        case TFileCopyResult::Copied:
            ++result.Copied;
            result.CopiedBytes += prepared.Kind == TPreparedSource::Converted
                                      ? prepared.Bytes
                                      : copyList.Bytes(row - 1);
            if (place.Renamed)
                ++result.Renamed;
            names.Take(target);
            playlist << relative;
            result.Written << source;
            result.WrittenTargets << target;
            break;
        case TFileCopyResult::TargetExists:
            ++result.Skipped;
            // That very file, put there before, still plays in the list's order.
            if (options.DevicePlaylist && LooksLikeCopyOf(target, prepared.Path))
                playlist << relative;
            break;
        case TFileCopyResult::Failed:
            if (++result.Failed <= MaxFailureLines)
                result.FailureLines << source + QStringLiteral(": ") + copy.Reason;
            break;
        case TFileCopyResult::Cancelled:
            return cancelled();
        }
    }
    if (convert)
        convert->Finish();
    writePlaylist();
    // "Готово" promises that the copies are on the device, which may be unplugged right after:
    // the flush is shown before the window goes. A cancel leaves it going on.
    if (result.Copied > 0 || !result.Playlist.isEmpty()) {
        const std::shared_ptr<TDeviceFlush> flush = TDeviceFlush::Start(targetDir);
        if (!WaitWithProgress(*flush, progress, words)) {
            result.Cancelled = true;
            result.FlushGoingOn = flush;
            return result;
        }
        result.SyncFailure = flush->Failure();
    }
    if (const std::optional<TFreeSpace> free = FreeSpaceOf(targetDir))
        result.FreeBytes = free->FreeBytes;
    progress(ProgressStop(), QString(), 0, 0, 0);
    return result;
}

QStringList CopyNotWrittenLines(const TCopyRunResult &result) {
    QStringList lines;
    if (result.NoRoom != 0)
        lines << QCoreApplication::translate("Writing", "Не записано (не поместилось): %1")
                     .arg(result.NoRoom);
    if (result.OverFolderLimit != 0)
        lines << QCoreApplication::translate("Writing",
                                             "Не записано (сверх предела папок устройства): %1")
                     .arg(result.OverFolderLimit);
    if (result.TooLarge != 0)
        lines << QCoreApplication::translate("Writing",
                                             "Не записано (файл от 4 ГБ не поместится в FAT): %1")
                     .arg(result.TooLarge);
    lines << result.NotWrittenLines;
    if (result.NoRoom + result.OverFolderLimit + result.TooLarge > result.NotWrittenLines.size())
        lines << QStringLiteral("…");
    return lines;
}

QString CopyClosingMessage(const TCopyRunResult &result) {
    const auto megabytes = [](qint64 bytes) { return FormatMB(static_cast<double>(bytes) / 1e6); };
    QStringList lines{QCoreApplication::translate("Writing", "Готово"), QString()};
    lines << QCoreApplication::translate("Writing", "Скопировано файлов: %1 (%2 МБ)")
                 .arg(result.Copied)
                 .arg(megabytes(result.CopiedBytes));
    if (result.Renamed != 0)
        lines << QCoreApplication::translate(
                     "Writing", "Из них с именем, изменённым для файловой системы устройства: %1")
                     .arg(result.Renamed);
    if (result.Skipped != 0)
        lines << QCoreApplication::translate("Writing",
                                             "Пропущено (файл с таким именем уже есть): %1")
                     .arg(result.Skipped);
    lines << CopyNotWrittenLines(result);
    if (result.Failed != 0)
        lines << QCoreApplication::translate("Writing", "Не скопировано из-за ошибок: %1")
                     .arg(result.Failed);
    lines << result.FailureLines;
    if (result.Failed > result.FailureLines.size())
        lines << QStringLiteral("…");
    if (!result.PlaylistFailure.isEmpty())
        lines << QCoreApplication::translate("Writing", "Плейлист не записан: %1")
                     .arg(result.PlaylistFailure);
    if (!result.SyncFailure.isEmpty())
        lines << result.SyncFailure;
    if (result.FreeBytes)
        lines << QCoreApplication::translate("Writing", "Свободно в конечной папке: %1 МБ")
                     .arg(megabytes(*result.FreeBytes));
    return lines.join(u'\n');
}

QString FlushGoingOnNote(const TCopyRunResult &result) {
    if (!result.FlushGoingOn || result.FlushGoingOn->Finished())
        return {};
    return QCoreApplication::translate(
        "Writing",
        "Данные ещё записываются на устройство: не отключайте его, пока запись не закончится.");
}

QString CopyCancelledMessage(const TCopyRunResult &result) {
    QStringList lines{QCoreApplication::translate("Writing", "Запись отменена."), QString()};
    if (result.Copied == 0)
        lines << QCoreApplication::translate("Writing", "Ничего не скопировано.");
    else
        lines << QCoreApplication::translate("Writing", "Скопировано файлов: %1 (%2 МБ)")
                     .arg(result.Copied)
                     .arg(FormatMB(static_cast<double>(result.CopiedBytes) / 1e6));
    if (result.Skipped != 0)
        lines << QCoreApplication::translate("Writing",
                                             "Пропущено (файл с таким именем уже есть): %1")
                     .arg(result.Skipped);
    lines << CopyNotWrittenLines(result);
    if (result.Failed != 0)
        lines << QCoreApplication::translate("Writing", "Не скопировано из-за ошибок: %1")
                     .arg(result.Failed)
              << result.FailureLines;
    if (!result.Playlist.isEmpty())
        lines << QCoreApplication::translate("Writing", "Плейлист скопированных файлов: %1")
                     .arg(result.Playlist);
    if (!result.PlaylistFailure.isEmpty())
        lines << QCoreApplication::translate("Writing", "Плейлист не записан: %1")
                     .arg(result.PlaylistFailure);
    if (const QString note = FlushGoingOnNote(result); !note.isEmpty())
        lines << QString() << note;
    return lines.join(u'\n');
}

bool FitsPlaylistLine(const QString &path) {
    return !path.contains(u'\n') && !path.contains(u'\r');
}

TPlaylistResult WritePlaylist(const TFileList &copyList, const QString &fileName,
                              const TProgressFunction &progress) {
    const QString operationText = PlaylistOperationText();
    TPlaylistResult result;
    TSystemTextFile file(fileName);
    if (!file.Open())
        ThrowWriteError(fileName);
    const int rowCount = copyList.Count() + 1;
    for (int row = 1; row < rowCount; ++row) {
        const QString path = copyList.Path(row - 1);
        if (!FitsPlaylistLine(path))
            result.NotWritten << path;
        else if (!file.WriteLine(path))
            ThrowWriteError(fileName);
        // A cancel keeps the lines written so far, this row's included.
        if (!progress(ProgressStart(), operationText, 0, rowCount, row))
            break;
    }
    if (!file.Commit())
        ThrowWriteError(fileName);
    return result;
}

QString PlaylistNotWrittenNote(const TPlaylistResult &result) {
    if (result.NotWritten.isEmpty())
        return {};
    QStringList lines{
        QCoreApplication::translate("Writing", "Не записано в плейлист: %1")
            .arg(result.NotWritten.size()),
        QCoreApplication::translate("Writing",
                                    "(в имени есть перевод строки, которого плейлист не вмещает)")};
    lines << result.NotWritten.mid(0, MaxFailureLines);
    if (result.NotWritten.size() > MaxFailureLines)
        lines << QStringLiteral("…");
    return lines.join(u'\n');
}
