/*
 * Copies the files listed in a grid to a target folder, or writes their paths out as a playlist,
 * and words the outcome for the user. Both loops start at row 1 and stop when the progress
 * function returns false. Trouble with a single file or path is gathered in a result and the loop
 * goes on; CopyClosingMessage and PlaylistNotWrittenNote later turn that result into text. A
 * playlist that can't be opened, written or committed goes to ThrowWriteError instead.
 */
#include "writing/writer.h"

#include "lists/filetables.h"
#include "lists/stringgrid.h"
#include "platform/errors.h"
#include "platform/filecopy.h"
#include "platform/pathcodec.h"
#include "platform/syncfs.h"
#include "platform/systemtext.h"

QString CopyOperationText() {
    return QStringLiteral("запись выбранных файлов в конечную папку.");
}

bool TargetFolderExists(const QString &path) {
    return IsExistingFolder(path);
}

// Pads with zeros to the width of rowCount, so that names sort in row order: row 7 of 120 gives
// "007". The count includes row 0, so nine files make rowCount 10 and already get two digits, "01"
// to "09".
QString NumberPart(int row, int rowCount) {
    const QString width = QString::number(rowCount);
    return QString::number(row).rightJustified(width.size(), u'0');
}

QString CopyTargetPath(const QString &targetDir, const QString &source, int row, int rowCount,
                       bool numbered) {
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole string.
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);
    if (numbered)
        return targetDir + u'/' + NumberPart(row, rowCount) + u' ' + name;
    return targetDir + u'/' + name;
}

TCopyRunResult CopyListedFiles(const TStringGrid &copyGrid, const QString &targetDir, bool numbered,
                               const TProgressFunction &progress) {
    const QString operationText = CopyOperationText();
    TCopyRunResult result;
    RemoveStaleTemporaryFiles(targetDir); // left by a copy that was killed part-way
    const int rowCount = copyGrid.RowCount();
    for (int row = 1; row < rowCount; ++row) {
        // Asked before the copy, so a cancel leaves this row uncopied, while files from earlier
        // rows stay in the folder.
        if (!progress(ProgressStart(), operationText, 0, rowCount, row)) {
            result.Cancelled = true;
            return result;
        }
        const QString &source = copyGrid.Cell(ColName, row);
        // A skipped empty row still uses up its number, which keeps the numbers in file names
        // equal to the grid rows.
        if (source.isEmpty())
            continue;
        const TFileCopyResult copy =
            CopyFileNoReplace(source, CopyTargetPath(targetDir, source, row, rowCount, numbered));
        switch (copy.outcome) {
        case TFileCopyResult::Copied:
            ++result.Copied;
            break;
        case TFileCopyResult::TargetExists:
            ++result.Skipped;
            break;
        case TFileCopyResult::Failed:
            // The count keeps growing after the lines stop at MaxFailureLines; CopyClosingMessage
            // compares the two to decide on the ellipsis.
            if (++result.Failed <= MaxFailureLines)
                result.FailureLines << source + QStringLiteral(": ") + copy.Reason;
            break;
        }
    }
    progress(ProgressStop(), QString(), 0, 0, 0);
    // "Готово" promises that the copies are on the device, which may be unplugged right after.
    if (result.Copied > 0) {
        const QString failure = SyncFileSystemOf(targetDir);
        if (!failure.isEmpty())
            result.SyncFailure = targetDir + QStringLiteral(": ") + failure;
    }
    return result;
}

QString CopyClosingMessage(const TCopyRunResult &result) {
    QString message = QStringLiteral("Готово");
    if (result.Skipped == 0 && result.Failed == 0 && result.SyncFailure.isEmpty())
        return message;
    // The empty second entry becomes a blank line between the heading and the details.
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
    if (!result.SyncFailure.isEmpty())
        lines << result.SyncFailure;
    return lines.join(u'\n');
}

// A playlist holds one path per line, so a path with a line break would be read back as two
// entries.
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
    // Also reached after a cancel, so the shortened playlist is committed too.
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
    // Only the listing is capped, as the heading above gives the full count; mid copes with a
    // shorter list.
    lines << result.NotWritten.mid(0, MaxFailureLines);
    if (result.NotWritten.size() > MaxFailureLines)
        lines << QStringLiteral("…");
    return lines.join(u'\n');
}
