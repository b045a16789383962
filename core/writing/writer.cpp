// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/writer.h"

#include "core/lists/formatmb.h"
#include "core/platform/errors.h"
#include "core/platform/filecopy.h"
#include "core/platform/filesystem.h"
#include "core/platform/pathcodec.h"
#include "core/platform/syncfs.h"
#include "core/platform/systemtext.h"
#include "core/platform/writebehind.h"
#include "core/writing/devicefit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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

// How often a copy reports while data moves, and how long before it guesses the time left.
constexpr auto CopyStepEvery = std::chrono::milliseconds(40);
constexpr double SecondsBeforeTimeLeft = 3.0;
constexpr auto FlushStepEvery = std::chrono::milliseconds(20);

qint32 CopyGaugePosition(qint64 done, qint64 total) {
    if (total <= 0)
        return 0;
    return static_cast<qint32>(std::min<qint64>(CopyGaugeMax, done * CopyGaugeMax / total));
}

// Writes the target's file system to its device on a thread of its own, with progress steps
// meanwhile (syncfs can take many seconds). Returns false when the user cancelled: the flush
// then goes on by itself in the background, and nothing is waited for.
bool FlushWithProgress(const QString &targetDir, const TProgressFunction &progress,
                       const TProgressWordsFunction &words, QString &failure) {
    struct TFlush {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Finished = false;
        QString Failure;
    };
    auto flush = std::make_shared<TFlush>();
    std::thread([flush, targetDir] {
        const TResult<void> result = SyncFileSystemOf(targetDir);
        const std::lock_guard lock(flush->Mutex);
        flush->Failure = result ? QString() : result.Error().Reason;
        flush->Finished = true;
        flush->Done.notify_one();
    }).detach();
    const QString operationText =
        QCoreApplication::translate("Writing", "запись данных на устройство.");
    for (;;) {
        if (words)
            words(QString(), true);
        if (!progress(ProgressStart(), operationText, 0, 0, 0))
            return false;
        std::unique_lock lock(flush->Mutex);
        if (flush->Done.wait_for(lock, FlushStepEvery, [&] { return flush->Finished; })) {
            failure = flush->Failure;
            return true;
        }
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
    RemoveStaleTemporaryFiles(targetDir); // left by a copy that was killed part-way
    TTargetNames names(targetDir, HasDosNames(targetDir));
    QStringList playlist; // the names of this run's files that are in the folder now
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
            words(CopyProgressWords(file, files, done, totalBytes, QDir::toNativeSeparators(source),
                                    left),
                  false);
        }
        return progress(ProgressStart(), operationText, 0, CopyGaugeMax,
                        CopyGaugePosition(done, totalBytes));
    };
    for (int row = 1; row < rowCount; ++row) {
        const QString source = copyList.Path(row - 1);
        ++file;
        if (!step(doneBytes, source)) {
            result.Cancelled = true;
            return result;
        }
        // A count of NumberWidth digits pads every number to them.
        const QString target =
            options.NumberWidth > 0
                ? names.PathOf(source, options.FirstNumber + row - 1,
                               static_cast<int>(std::pow(10, options.NumberWidth - 1)), numbered)
                : names.PathOf(source, options.FirstNumber + row - 1, rowCount, numbered);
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
            names.IsTaken(target)
                ? TFileCopyResult{TFileCopyResult::TargetExists, {}}
                : CopyFileNoReplace(source, target, TFileCopyMethods(), copyProgress, &writeBehind);
        doneBytes += copyList.Bytes(row - 1);
        switch (copy.outcome) {
        case TFileCopyResult::Copied:
            ++result.Copied;
            names.Take(target);
            playlist << TTargetNames::NameOf(target);
            result.Written << source;
            result.WrittenTargets << target;
            break;
        case TFileCopyResult::TargetExists:
            ++result.Skipped;
            // That very file, put there before, still plays in the list's order.
            if (options.DevicePlaylist && LooksLikeCopyOf(target, source))
                playlist << TTargetNames::NameOf(target);
            break;
        case TFileCopyResult::Failed:
            if (++result.Failed <= MaxFailureLines)
                result.FailureLines << source + QStringLiteral(": ") + copy.Reason;
            break;
        case TFileCopyResult::Cancelled:
            result.Cancelled = true;
            return result;
        }
    }
    if (options.DevicePlaylist && !playlist.isEmpty()) {
        try {
            result.Playlist = WriteDevicePlaylist(targetDir, playlist, names.Taken());
        } catch (const EAppError &error) {
            result.PlaylistFailure = error.Message();
        }
    }
    // "Готово" promises that the copies are on the device, which may be unplugged right after:
    // the flush is shown before the window goes.
    if (result.Copied > 0 || !result.Playlist.isEmpty()) {
        QString failure;
        if (!FlushWithProgress(targetDir, progress, words, failure)) {
            result.Cancelled = true;
            return result;
        }
        if (!failure.isEmpty())
            result.SyncFailure = targetDir + QStringLiteral(": ") + failure;
    }
    progress(ProgressStop(), QString(), 0, 0, 0);
    return result;
}

QString CopyClosingMessage(const TCopyRunResult &result) {
    QString message = QCoreApplication::translate("Writing", "Готово");
    if (result.Skipped == 0 && result.Failed == 0 && result.SyncFailure.isEmpty() &&
        result.PlaylistFailure.isEmpty())
        return message;
    QStringList lines{message, QString()};
    if (result.Copied != 0)
        lines
            << QCoreApplication::translate("Writing", "Скопировано файлов: %1").arg(result.Copied);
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
