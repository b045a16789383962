// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/writer.h"

#include "core/convert/convertahead.h"
#include "core/lists/formatmb.h"
#include "core/platform/errors.h"
#include "core/platform/filecopy.h"
#include "core/platform/filesystem.h"
#include "core/platform/pathcodec.h"
#include "core/platform/systemtext.h"
#include "core/platform/writebehind.h"
#include "core/writing/copyestimate.h"
#include "core/writing/devicefit.h"
#include "core/writing/deviceflush.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

// Where each copy of a run goes and what the run leaves there, for the names of a file system
// that may ask more of them than this one's.
class TTargetNames {
public:
    TTargetNames(const QString &targetDir, bool dosNames)
        : m_targetDir(targetDir)
        , m_dosNames(dosNames) {
        if (m_dosNames)
            m_taken = FoldedEntryNames(targetDir);
    }

    // The path of the copy of a row, made valid for the target's file system.
    QString PathOf(const QString &source, int row, int rowCount, bool numbered) const {
        const QString path = CopyTargetPath(m_targetDir, source, row, rowCount, numbered);
        if (!m_dosNames)
            return path;
        const qsizetype slash = path.lastIndexOf(u'/');
        return path.left(slash + 1) + DosFileName(path.mid(slash + 1));
    }
    // True when a name that differs only in letter case is taken already, where case does not
    // tell names apart (the file system itself may still tell them apart through a FUSE
    // driver, but the devices that read it do not).
    bool IsTaken(const QString &path) const {
        return m_dosNames && m_taken.contains(NameOf(path).toCaseFolded());
    }
    void Take(const QString &path) {
        if (m_dosNames)
            m_taken.insert(NameOf(path).toCaseFolded());
    }
    const QSet<QString> &Taken() const { return m_taken; }

    static QString NameOf(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }

private:
    QString m_targetDir;
    bool m_dosNames;
    QSet<QString> m_taken; // folded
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
    TCopyGauge(qint64 totalBytes, const TWriteBehind &writeBehind)
        : m_totalBytes(totalBytes)
        , m_writeBehind(writeBehind) {}

    // The estimate when doneBytes of the list are done (see TCopyProgressSample). The bar
    // never goes back: a guess of the data on its way gives way to what the device is seen
    // to have.
    TCopyEstimate Now(qint64 doneBytes) {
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
    const qint64 m_totalBytes;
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
        const TCopyEstimate estimate = gauge.Now(totalBytes);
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

TCopyRunResult CopyListedFiles(const TFileList &copyList, const QString &targetDir, bool numbered,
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
    TTargetNames names(targetDir, HasDosNames(targetDir));
    QStringList playlist; // the names of this run's files that are in the folder now
    const int files = copyList.Count();
    const int rowCount = files + 1;
    // The bar moves by bytes: the list's total is known before the first copy.
    const qint64 totalBytes = copyList.TotalBytes();
    qint64 doneBytes = 0; // of the files before the current one
    int file = 0;
    std::optional<TClock::time_point> wordsShown;
    // The device writes while the copy goes on, not only at the flush; the bar and the time
    // left follow the device.
    TWriteBehind writeBehind;
    TCopyGauge gauge(totalBytes, writeBehind);
    // The files to convert are converted a few files ahead of the copy.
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
        const TCopyEstimate estimate = gauge.Now(done);
        if (words && (!wordsShown || now - *wordsShown >= CopyStepEvery)) {
            wordsShown = now;
            QString text =
                CopyProgressWords(file, files, done, totalBytes, QDir::toNativeSeparators(source),
                                  estimate.SecondsLeft);
            if (convert)
                text += u'\n' + ConvertedWords(convert->ConvertedCount());
            words(text, false);
        }
        return progress(ProgressStart(), operationText, 0, CopyGaugeMax, gauge.Position(estimate));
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
        const QString named = prepared.Kind == TPreparedSource::Converted
                                  ? ConvertedFileName(source, options.Convert.Rule.Target)
                                  : source;
        // A run that follows a device's numbers starts at FirstNumber; a count of NumberWidth
        // digits pads every number to them.
        const int number = options.FirstNumber + row - 1;
        const int widthOf = options.NumberWidth > 0
                                ? static_cast<int>(std::pow(10, options.NumberWidth - 1))
                                : rowCount;
        const QString target = names.PathOf(named, number, widthOf, numbered);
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
            // A converted file's new extension is no change of its name for the device.
            if (target != CopyTargetPath(targetDir, named, number, widthOf, numbered))
                ++result.Renamed;
            names.Take(target);
            playlist << TTargetNames::NameOf(target);
            result.Written << source;
            result.WrittenTargets << target;
            break;
        case TFileCopyResult::TargetExists:
            ++result.Skipped;
            // That very file, put there before, still plays in the list's order.
            if (options.DevicePlaylist && LooksLikeCopyOf(target, prepared.Path))
                playlist << TTargetNames::NameOf(target);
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
