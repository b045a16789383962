// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/writer.h"

#include "core/convert/convertahead.h"
#include "core/convert/convertestimate.h"
#include "core/lists/formatmb.h"
#include "core/platform/errors.h"
#include "core/platform/filecopy.h"
#include "core/platform/filesystem.h"
#include "core/platform/makefolder.h"
#include "core/platform/pathcodec.h"
#include "core/platform/systemtext.h"
#include "core/platform/writebehind.h"
#include "core/tags/playlistinfo.h"
#include "core/writing/copyestimate.h"
#include "core/writing/copylayout.h"
#include "core/writing/devicefit.h"
#include "core/writing/deviceflush.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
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
// numberWidth: the digits of every number; 0: as many as the options or the list's count ask.
std::vector<TCopyPlace> PlacesOf(const TFileList &list, bool numbered, const TCopyOptions &options,
                                 bool dosNames, int numberWidth = 0) {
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
    layout.NumberWidth = numberWidth > 0 ? numberWidth
                         : options.NumberWidth > 0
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

// The room that a converting copy keeps to, with the sizes of the files as they come out: the
// draw's limit counted as the draw counted it, and the device's free space as it is now.
class TCopyRoom {
public:
    TCopyRoom(const TConvertOptions &convert, const TFileList &copyList, const QString &targetDir,
              bool devicePlaylist) {
        // A room drawn from another scan's files is not this list's.
        if (convert.Room && convert.Room->Store && convert.Room->Store == copyList.Store()) {
            m_draw = convert.Room;
            m_drawLeft = m_draw->RoomBytes;
        }
        if (const std::optional<TDrawOptions> device =
                DestinationDrawOptions(targetDir, devicePlaylist)) {
            m_device = *device;
            m_deviceLeft = DrawRoomBytes(QString(), *device);
        }
    }

    // Whether the draw filled: a file that does not fit is passed over, and the room the real
    // sizes leave is taken by more of the draw's files.
    bool Fills() const { return m_draw && m_draw->Counting.Fill; }
    bool TopsUp() const { return Fills() && !m_draw->Order.IsEmpty(); }
    const TFileList &Order() const { return m_draw->Order; }

    bool Fits(qint64 bytes, qsizetype nameUnits) const {
        return (!m_draw || DrawChargeOf(bytes, nameUnits, m_draw->Counting) <= m_drawLeft) &&
               (!m_device || DrawChargeOf(bytes, nameUnits, *m_device) <= m_deviceLeft);
    }
    void Take(qint64 bytes, qsizetype nameUnits) {
        if (m_draw)
            m_drawLeft -= DrawChargeOf(bytes, nameUnits, m_draw->Counting);
        if (m_device)
            m_deviceLeft -= DrawChargeOf(bytes, nameUnits, *m_device);
    }
    // Whether a file of the draw's order may still fit: by the least it may take, since the
    // files that came out smaller than their estimates are what left the room.
    bool MayFit(TFileId file) const {
        return Fits(m_draw->Counting.Bytes->LeastBytesOf(file), m_draw->Store->NameOf(file).size());
    }

private:
    std::shared_ptr<const TConvertRoom> m_draw;
    qint64 m_drawLeft = 0;
    std::optional<TDrawOptions> m_device;
    qint64 m_deviceLeft = 0;
};

using TClock = std::chrono::steady_clock;

// How often a copy reports while data moves.
constexpr auto CopyStepEvery = std::chrono::milliseconds(40);

qint32 CopyGaugePosition(qint64 done, qint64 total) {
    if (total <= 0)
        return 0;
    return static_cast<qint32>(std::min<qint64>(CopyGaugeMax, done * CopyGaugeMax / total));
}

// The bar and the time left of a copy run, by what the write-behind tells of the device.
class TCopyGauge {
public:
    explicit TCopyGauge(const TWriteBehind &writeBehind)
        : m_writeBehind(writeBehind) {}

    // The estimate when doneBytes of the list's totalBytes are done (see
    // TCopyProgressSample); a list topped up has grown. The bar never goes back: a guess of
    // the data on its way gives way to what the device is seen to have.
    TCopyEstimate Now(qint64 doneBytes, qint64 totalBytes) {
        m_totalBytes = totalBytes;
        const auto now = TClock::now();
        const TWriteBehind::TDeviceProgress device = m_writeBehind.Progress();
        if (!device.Idle || device.SettledBytes >= device.AskedBytes)
            m_unwatchedSince.reset();
        else if (!m_unwatchedSince)
            m_unwatchedSince = now;
        const auto seconds = [now](TClock::time_point since) {
            return std::chrono::duration<double>(now - since).count();
        };
        TCopyEstimate estimate = EstimateCopy(
            {seconds(m_started), m_totalBytes, doneBytes, device.AskedBytes, device.SettledBytes,
             m_unwatchedSince ? seconds(*m_unwatchedSince) : 0.0});
        estimate.DoneBytes = m_shownBytes = std::max(m_shownBytes, estimate.DoneBytes);
        return estimate;
    }
    qint32 Position(const TCopyEstimate &estimate) const {
        return CopyGaugePosition(estimate.DoneBytes, m_totalBytes);
    }

private:
    const TClock::time_point m_started = TClock::now();
    qint64 m_totalBytes = 0;
    const TWriteBehind &m_writeBehind;
    qint64 m_shownBytes = 0;
    std::optional<TClock::time_point> m_unwatchedSince;
};

// Waits for the flush at the end of a copy run as WaitWithProgress does, with the bar and the
// time left still following the device, which gets the last of the data now.
bool WaitForFlush(TDeviceFlush &flush, TCopyGauge &gauge, const TProgressFunction &progress,
                  const TProgressWordsFunction &words, int files, qint64 totalBytes) {
    const QString operationText = FlushOperationText();
    for (;;) {
        const TCopyEstimate estimate = gauge.Now(totalBytes, totalBytes);
        if (words)
            words(CopyProgressWords(files, files, totalBytes, totalBytes, QString(),
                                    estimate.SecondsLeft),
                  false);
        if (!progress(ProgressStart(), operationText, 0, CopyGaugeMax, gauge.Position(estimate)))
            return false;
        if (flush.WaitFor(CopyStepEvery))
            return true;
    }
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
    if (!name.isEmpty())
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
    // go follow each other. The sizes of files to convert are known only once converted: that
    // copy keeps to the room itself.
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
                leaveOut(listed.Path(at), result.NotFitting, NoRoomReason());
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
    // A converted file's size is known only once it is converted: the copy keeps to the room
    // itself, with the real sizes.
    std::optional<TCopyRoom> room;
    if (converting)
        room.emplace(options.Convert, placed, targetDir, options.DevicePlaylist);
    // The room converted files leave is topped up with more files of the draw, unless the
    // player's limits ask for the whole list laid out before the first copy.
    const bool topsUp = room && room->TopsUp() && !options.Layout.IsActive();
    // The numbers of a list that may be topped up leave room for a quarter more files; the
    // top-up ends before its numbers would take another digit.
    const int numberRows =
        topsUp ? placed.Count() + 1 + placed.Count() / 4 + 1 : placed.Count() + 1;
    const int numberWidth = options.NumberWidth > 0
                                ? options.NumberWidth
                                : static_cast<int>(QString::number(numberRows).size());
    // Where each copy goes; those beyond the player's folders are left out as well.
    std::vector<TCopyPlace> places = PlacesOf(placed, numbered, options, dosNames, numberWidth);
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
    // and the files of the list's store they are copies of (-1: a file of another store)
    std::vector<qint64> playlistFiles;
    int files = copyList.Count();
    const int rowCount = files + 1;
    // The files to convert are converted a few files ahead of the copy; the copies are still
    // made one after another in the list's order, the order in which a FAT folder lists them.
    std::unique_ptr<TConvertAhead> convert = StartConversions(copyList, options.Convert);
    int convertedBefore = 0; // by the conversions that ended
    const auto digitsLimit = [](int digits) {
        qint64 limit = 1;
        for (int i = 0; i < digits && limit <= std::numeric_limits<int>::max(); ++i)
            limit *= 10;
        return static_cast<int>(std::min<qint64>(limit - 1, std::numeric_limits<int>::max()));
    };
    const int lastRow = !numbered ? std::numeric_limits<int>::max()
                        : options.NumberWidth > 0
                            ? digitsLimit(options.NumberWidth) - options.FirstNumber + 1
                            : digitsLimit(numberWidth);
    // The bar moves by bytes: the list's total is known before the first copy.
    qint64 totalBytes = copyList.TotalBytes();
    qint64 doneBytes = 0; // of the files before the current one
    int file = 0;
    std::optional<TClock::time_point> wordsShown;
    // The device writes while the copy goes on, not only at the flush; the bar and the time
    // left follow the device.
    TWriteBehind writeBehind;
    TCopyGauge gauge(writeBehind);
    const auto writePlaylist = [&] {
        if (!options.DevicePlaylist || playlist.isEmpty())
            return;
        QStringList infoLines;
        std::vector<TFileId> known;
        for (const qint64 source : playlistFiles) {
            if (source >= 0)
                known.push_back(static_cast<TFileId>(source));
        }
        if (const TPlaylistTags info(copyList.Store(), options.Tags); info.AnyRead(known)) {
            for (qsizetype at = 0; at < playlist.size(); ++at) {
                const qint64 source = playlistFiles[static_cast<size_t>(at)];
                infoLines << (source >= 0 ? info.InfoLine(static_cast<TFileId>(source))
                                          : BareInfoLine(TTargetNames::NameOf(playlist[at])));
            }
        }
        try {
            result.Playlist = WriteDevicePlaylist(targetDir, playlist, names.Taken(), infoLines);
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
        const TCopyEstimate estimate = gauge.Now(done, totalBytes);
        if (words && (!wordsShown || now - *wordsShown >= CopyStepEvery)) {
            wordsShown = now;
            QString text =
                CopyProgressWords(file, files, done, totalBytes, QDir::toNativeSeparators(source),
                                  estimate.SecondsLeft);
            if (convert)
                text += u'\n' + ConvertedWords(convertedBefore + convert->ConvertedCount());
            words(text, false);
        }
        return progress(ProgressStart(), operationText, 0, CopyGaugeMax, gauge.Position(estimate));
    };
    // Copies one file of the run as it was prepared, to its place.
    enum class TCopied { Done, NoRoom, Cancelled };
    const auto copyOne = [&](const TCopyPlace &place, const QString &source, qint64 sourceBytes,
                             qint64 sourceFile, const TPreparedSource &prepared) {
        if (prepared.Kind == TPreparedSource::Cancelled)
            return TCopied::Cancelled;
        if (prepared.Kind == TPreparedSource::Failed) {
            doneBytes += sourceBytes;
            if (++result.Failed <= MaxFailureLines)
                result.FailureLines << source + QStringLiteral(": ") + prepared.Reason;
            return TCopied::Done;
        }
        const qint64 writtenBytes =
            prepared.Kind == TPreparedSource::Converted ? prepared.Bytes : sourceBytes;
        if (fatLimit && TooLargeForFat(writtenBytes)) {
            doneBytes += sourceBytes;
            leaveOut(source, result.TooLarge, TooLargeReason());
            return TCopied::Done;
        }
        // A converted file's new extension is no change of its name for the device, though it
        // may be longer than the one the file was placed with.
        const QString relative =
            prepared.Kind == TPreparedSource::Converted
                ? WithNameWithin(ConvertedFileName(place.Path, options.Convert.Rule.Target),
                                 options.Layout.MaxNameLength)
                : place.Path;
        const QString target = targetDir + u'/' + relative;
        const qsizetype nameUnits = TTargetNames::NameOf(target).size();
        if (room && !room->Fits(writtenBytes, nameUnits)) {
            doneBytes += sourceBytes;
            return TCopied::NoRoom;
        }
        if (const QString folder = TTargetNames::FolderOf(target);
            folder != targetDir && !foldersMade.contains(folder)) {
            if (const TResult<void> made = MakeFolderWithParents(folder); !made) {
                doneBytes += sourceBytes;
                if (++result.Failed <= MaxFailureLines)
                    result.FailureLines << source + QStringLiteral(": ") + made.Error().Reason;
                return TCopied::Done;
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
        doneBytes += sourceBytes;
        switch (copy.outcome) {
        case TFileCopyResult::Copied:
            ++result.Copied;
            result.CopiedBytes += writtenBytes;
            if (room)
                room->Take(writtenBytes, nameUnits);
            if (place.Renamed)
                ++result.Renamed;
            names.Take(target);
            playlist << relative;
            playlistFiles.push_back(sourceFile);
            result.Written << source;
            result.WrittenTargets << target;
            break;
        case TFileCopyResult::TargetExists:
            ++result.Skipped;
            // That very file, put there before, still plays in the list's order.
            if (options.DevicePlaylist && LooksLikeCopyOf(target, prepared.Path)) {
                playlist << relative;
                playlistFiles.push_back(sourceFile);
            }
            break;
        case TFileCopyResult::Failed:
            if (++result.Failed <= MaxFailureLines)
                result.FailureLines << source + QStringLiteral(": ") + copy.Reason;
            break;
        case TFileCopyResult::Cancelled:
            return TCopied::Cancelled;
        }
        return TCopied::Done;
    };
    for (int row = 1; row < rowCount; ++row) {
        const QString source = copyList.Path(row - 1);
        ++file;
        if (!step(doneBytes, source))
            return cancelled();
        const TPreparedSource prepared =
            convert ? convert->Take(row - 1, [&] { return !step(doneBytes, source); })
                    : TPreparedSource{TPreparedSource::AsIs, source, {}, 0, {}, false};
        const TCopied copied = copyOne(placeOf[static_cast<size_t>(row - 1)], source,
                                       copyList.Bytes(row - 1), copyList.Id(row - 1), prepared);
        if (copied == TCopied::Cancelled)
            return cancelled();
        if (copied == TCopied::NoRoom) {
            // With the fill a later, smaller file may still fit; otherwise the copy ends
            // before the limit, as the draw does.
            if (room->Fills()) {
                ++result.NoRoom;
                continue;
            }
            result.NoRoom += rowCount - row;
            break;
        }
    }
    if (convert) {
        convert->Finish();
        convertedBefore += convert->ConvertedCount();
        convert.reset();
    }
    // Converted files that came out smaller than their estimates leave room: with the fill the
    // next files of the draw's order that fit take it, converted as the list's were.
    if (topsUp) {
        const TFileList &order = room->Order();
        std::vector<bool> inList(static_cast<size_t>(order.Store()->FileCount()), false);
        for (const TFileId id : copyList.Ids())
            inList[id] = true;
        const int batchSize = options.Convert.Workers > 0
                                  ? options.Convert.Workers
                                  : std::max(1, QThread::idealThreadCount());
        int next = 0; // the next file of the order to look at
        int row = rowCount - 1;
        for (;;) {
            // As many files as are converted at once, each of which may still fit.
            TFileList batch(order.Store());
            while (next < order.Count() && batch.Count() < batchSize &&
                   row + batch.Count() < lastRow) {
                const TFileId id = order.Id(next++);
                if (!inList[id] && room->MayFit(id))
                    batch.Append(id);
            }
            if (batch.IsEmpty())
                break;
            files += batch.Count();
            totalBytes += batch.TotalBytes();
            // Their numbers follow the list's.
            TCopyOptions following = options;
            following.FirstNumber = options.FirstNumber + row;
            const std::vector<TCopyPlace> batchPlaces =
                PlacesOf(batch, numbered, following, dosNames, numberWidth);
            convert = StartConversions(batch, options.Convert);
            int taken = 0;
            for (int at = 0; at < batch.Count(); ++at) {
                const QString source = batch.Path(at);
                ++file;
                ++row;
                if (!step(doneBytes, source))
                    return cancelled();
                const TPreparedSource prepared =
                    convert->Take(at, [&] { return !step(doneBytes, source); });
                const int copiedBefore = result.Copied;
                const TCopied copied = copyOne(
                    batchPlaces[static_cast<size_t>(at)], source, batch.Bytes(at),
                    batch.Store() == copyList.Store() ? qint64(batch.Id(at)) : -1, prepared);
                if (copied == TCopied::Cancelled)
                    return cancelled();
                if (result.Copied > copiedBefore) {
                    ++taken;
                    ++result.ToppedUp;
                }
            }
            convert->Finish();
            convertedBefore += convert->ConvertedCount();
            convert.reset();
            // Estimates that ran ahead of the real sizes: the rest are not tried.
            if (taken == 0)
                break;
        }
    }
    writePlaylist();
    // "Готово" promises that the copies are on the device, which may be unplugged right after:
    // the flush is shown before the window goes. A cancel leaves it going on.
    if (result.Copied > 0 || !result.Playlist.isEmpty()) {
        const std::shared_ptr<TDeviceFlush> flush = TDeviceFlush::Start(targetDir);
        if (!WaitForFlush(*flush, gauge, progress, words, files, totalBytes)) {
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
    if (result.NotFitting != 0)
        lines << QCoreApplication::translate("Writing", "Не записано (не поместилось): %1")
                     .arg(result.NotFitting);
    if (result.OverFolderLimit != 0)
        lines << QCoreApplication::translate("Writing",
                                             "Не записано (сверх предела папок устройства): %1")
                     .arg(result.OverFolderLimit);
    if (result.TooLarge != 0)
        lines << QCoreApplication::translate("Writing",
                                             "Не записано (файл от 4 ГБ не поместится в FAT): %1")
                     .arg(result.TooLarge);
    lines << result.NotWrittenLines;
    if (result.NotFitting + result.OverFolderLimit + result.TooLarge >
        result.NotWrittenLines.size())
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
    if (result.ToppedUp != 0)
        lines << QCoreApplication::translate(
                     "Writing", "Из них добавлено в место, оставшееся после перекодирования: %1")
                     .arg(result.ToppedUp);
    if (result.NoRoom != 0)
        lines << QCoreApplication::translate(
                     "Writing", "Не скопировано (после перекодирования не хватило места): %1")
                     .arg(result.NoRoom);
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
                              const TProgressFunction &progress,
                              const std::shared_ptr<const TTagTable> &tags) {
    const QString operationText = PlaylistOperationText();
    TPlaylistResult result;
    TSystemTextFile file(fileName);
    if (!file.Open())
        ThrowWriteError(fileName);
    const TPlaylistTags info(copyList.Store(), tags);
    const bool extended = info.AnyRead(copyList.Ids());
    if (extended && !file.WriteLine(ExtendedPlaylistHeader()))
        ThrowWriteError(fileName);
    const int rowCount = copyList.Count() + 1;
    for (int row = 1; row < rowCount; ++row) {
        const QString path = copyList.Path(row - 1);
        if (!FitsPlaylistLine(path))
            result.NotWritten << path;
        else if ((extended && !file.WriteLine(info.InfoLine(copyList.Id(row - 1)))) ||
                 !file.WriteLine(path))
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
