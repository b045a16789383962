#include "writing/writer.h"

#include "lists/filetables.h"
#include "lists/stringgrid.h"
#include "platform/errors.h"
#include "platform/filecopy.h"
#include "platform/filesystem.h"
#include "platform/pathcodec.h"
#include "platform/syncfs.h"
#include "platform/systemtext.h"
#include "writing/devicefit.h"

QString CopyOperationText() {
    return QStringLiteral("запись выбранных файлов в конечную папку.");
}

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

} // namespace

TCopyRunResult CopyListedFiles(const TStringGrid &copyGrid, const QString &targetDir, bool numbered,
                               const TProgressFunction &progress, const TCopyOptions &options) {
    const QString operationText = CopyOperationText();
    TCopyRunResult result;
    RemoveStaleTemporaryFiles(targetDir); // left by a copy that was killed part-way
    TTargetNames names(targetDir, HasDosNames(targetDir));
    QStringList playlist; // the names of this run's files that are in the folder now
    const int rowCount = copyGrid.RowCount();
    for (int row = 1; row < rowCount; ++row) {
        if (!progress(ProgressStart(), operationText, 0, rowCount, row)) {
            result.Cancelled = true;
            return result;
        }
        const QString &source = copyGrid.Cell(ColName, row);
        if (source.isEmpty())
            continue;
        const QString target = names.PathOf(source, row, rowCount, numbered);
        // A name taken in another letter case is passed over before any data moves.
        const TFileCopyResult copy = names.IsTaken(target)
                                         ? TFileCopyResult{TFileCopyResult::TargetExists, {}}
                                         : CopyFileNoReplace(source, target);
        switch (copy.outcome) {
        case TFileCopyResult::Copied:
            ++result.Copied;
            names.Take(target);
            playlist << TTargetNames::NameOf(target);
            result.Written << source;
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
        }
    }
    progress(ProgressStop(), QString(), 0, 0, 0);
    if (options.DevicePlaylist && !playlist.isEmpty()) {
        try {
            result.Playlist = WriteDevicePlaylist(targetDir, playlist, names.Taken());
        } catch (const EAppError &error) {
            result.PlaylistFailure = error.Message();
        }
    }
    // "Готово" promises that the copies are on the device, which may be unplugged right after.
    if (result.Copied > 0 || !result.Playlist.isEmpty()) {
        const QString failure = SyncFileSystemOf(targetDir);
        if (!failure.isEmpty())
            result.SyncFailure = targetDir + QStringLiteral(": ") + failure;
    }
    return result;
}

QString CopyClosingMessage(const TCopyRunResult &result) {
    QString message = QStringLiteral("Готово");
    if (result.Skipped == 0 && result.Failed == 0 && result.SyncFailure.isEmpty() &&
        result.PlaylistFailure.isEmpty())
        return message;
    QStringList lines{message, QString()};
    if (result.Copied != 0)
        lines << QStringLiteral("Скопировано файлов: %1").arg(result.Copied);
    if (result.Skipped != 0)
        lines << QStringLiteral("Пропущено (файл с таким именем уже есть): %1").arg(result.Skipped);
    if (result.Failed != 0)
        lines << QStringLiteral("Не скопировано из-за ошибок: %1").arg(result.Failed);
    lines << result.FailureLines;
    if (result.Failed > result.FailureLines.size())
        lines << QStringLiteral("…");
    if (!result.PlaylistFailure.isEmpty())
        lines << QStringLiteral("Плейлист не записан: ") + result.PlaylistFailure;
    if (!result.SyncFailure.isEmpty())
        lines << result.SyncFailure;
    return lines.join(u'\n');
}

bool FitsPlaylistLine(const QString &path) {
    return !path.contains(u'\n') && !path.contains(u'\r');
}

TPlaylistResult WritePlaylist(const TStringGrid &copyGrid, const QString &fileName,
                              const TProgressFunction &progress) {
    const QString operationText = QStringLiteral("создание плейлиста Winamp.");
    TPlaylistResult result;
    TSystemTextFile file(fileName);
    if (!file.Open())
        ThrowWriteError(fileName);
    const int rowCount = copyGrid.RowCount();
    for (int row = 1; row < rowCount; ++row) {
        const QString &path = copyGrid.Cell(ColName, row);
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
        QStringLiteral("Не записано в плейлист: %1").arg(result.NotWritten.size()),
        QStringLiteral("(в имени есть перевод строки, которого плейлист не вмещает)")};
    lines << result.NotWritten.mid(0, MaxFailureLines);
    if (result.NotWritten.size() > MaxFailureLines)
        lines << QStringLiteral("…");
    return lines.join(u'\n');
}
