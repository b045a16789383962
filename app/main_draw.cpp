// The random draw and the writing of the copy list.
#include "app/main.h"

#include "lists/filetables.h"
#include "lists/formatmb.h"
#include "lists/randomlist.h"
#include "lists/stringgrid.h"
#include "platform/makefolder.h"
#include "ui_main.h"
#include "writing/writer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <optional>
#include <vector>

namespace {

// The progress protocol with the window as its owner, for the subsystems' loops. An error
// that escapes a loop leaves the progress window to the window's error guard, which hides it.
const QString WrongTargetMessage =
    QStringLiteral("Указана неверная конечная папка! Копирование не будет произведено!");
const QString OpenFolderText = QStringLiteral("Открыть папку");

QString MissingTargetQuestion(const QString &target) {
    return QStringLiteral("Конечная папка «%1» не существует. Создать её?")
        .arg(QDir::toNativeSeparators(target));
}

// The closing words of a playlist run: "Готово" and what was written, or first what was left
// out when a path could not go into the playlist.
QString PlaylistClosingMessage(const QString &fileName, int files, const QString &notWrittenNote) {
    const QString written = QStringLiteral("Плейлист записан: %1 (файлов: %2)")
                                .arg(QDir::toNativeSeparators(fileName))
                                .arg(files);
    return (notWrittenNote.isEmpty() ? QStringLiteral("Готово") : notWrittenNote) +
           QStringLiteral("\n\n") + written;
}

TProgressFunction ProgressOf(TForm1 *form) {
    return [form](const QString &action, const QString &operationText, qint32 min, qint32 max,
                  qint32 position) {
        return form->ShowProgress(action, operationText, min, max, position);
    };
}

} // namespace

void TForm1::ButTrelikClick() {
    ClearCopyList();
    std::vector<qint32> permutation;
    ShuffleIndexes(permutation, m_state.FileCount - 1);
    if (!DrawCopyList(*m_fileGrid, *m_copyGrid, m_state, ui->NeedSize->text(), permutation,
                      ProgressOf(this)))
        return; // cancelled: the rows taken stay, "Записать!" stays disabled
    ShowTotals(TPage::CopyFiles);
    // A draw that took no file leaves nothing to write.
    ui->ButCopy->setEnabled(ListedFileCount(*m_copyGrid) > 0);
    ui->PC->setCurrentIndex(static_cast<int>(TPage::CopyFiles));
}

void TForm1::ButFilePlusClick() {
    const std::optional<QString> added = AddRandomFile(*m_fileGrid, *m_copyGrid, m_state);
    if (!added) {
        Dialogs().ShowMessage(this, QStringLiteral("Количество файлов в списках одинаковое!"));
        return;
    }
    ShowTotals(TPage::CopyFiles);
    Dialogs().ShowMessage(this, QStringLiteral("Добавлен файл ") + *added);
}

void TForm1::ButCopyClick() {
    if (!TargetFolderReady())
        return;

    if (ui->CheckWinAmp->isChecked()) {
        // The dialog is shared with the settings file; its filter is the playlist's only for
        // this run, whatever happens in it.
        SaveDialog.Filter = QStringLiteral("*.m3u|*.m3u");
        SaveDialog.DefaultExt = QStringLiteral("m3u");
        const auto restoreDialog = qScopeGuard([this] {
            SaveDialog.Filter = QStringLiteral("*.ini|*.ini");
            SaveDialog.DefaultExt = QStringLiteral("ini");
        });
        TPlaylistResult result;
        bool written = false;
        if (Dialogs().ExecuteSave(this, SaveDialog)) {
            bool cancelled = false;
            const TProgressFunction progress = ProgressOf(this);
            result = WritePlaylist(*m_copyGrid, SaveDialog.FileName,
                                   [&](const QString &action, const QString &operationText,
                                       qint32 min, qint32 max, qint32 position) {
                                       const bool goOn =
                                           progress(action, operationText, min, max, position);
                                       cancelled = cancelled || !goOn;
                                       return goOn;
                                   });
            written = !cancelled;
        }
        ShowProgress(ProgressStop(), QString(), 0, 0, 0);
        const QString note = PlaylistNotWrittenNote(result);
        if (written) {
            const int files =
                ListedFileCount(*m_copyGrid) - static_cast<int>(result.NotWritten.size());
            Dialogs().ShowMessage(this, PlaylistClosingMessage(SaveDialog.FileName, files, note));
        } else if (!note.isEmpty()) {
            Dialogs().ShowMessage(this, note);
        }
        return;
    }

    const TCopyRunResult result = CopyListedFiles(*m_copyGrid, m_state.TargetDir,
                                                  ui->CheckName->isChecked(), ProgressOf(this));
    if (result.Cancelled)
        return; // a cancelled run says nothing
    if (Dialogs().ShowMessageWithAction(this, CopyClosingMessage(result), OpenFolderText))
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_state.TargetDir));
}

bool TForm1::TargetFolderReady() {
    const QString &target = m_state.TargetDir;
    if (TargetFolderExists(target))
        return true;
    // A folder that is simply not there yet is offered; anything else in its place is refused.
    if (target.isEmpty() || QFileInfo(target).exists() || QFileInfo(target).isSymLink() ||
        !Dialogs().Confirm(this, MissingTargetQuestion(target))) {
        Dialogs().ShowMessage(this, WrongTargetMessage);
        return false;
    }
    const QString failure = MakeFolderWithParents(target);
    if (!failure.isEmpty()) {
        Dialogs().ShowMessage(this, QStringLiteral("Не удалось создать конечную папку «%1»: %2")
                                        .arg(QDir::toNativeSeparators(target), failure));
        return false;
    }
    return true;
}
