// The random draw and the writing of the copy list.
#include "app/main.h"

#include "lists/formatmb.h"
#include "lists/randomlist.h"
#include "lists/stringgrid.h"
#include "ui_main.h"
#include "writing/showmyprogress.h"
#include "writing/writer.h"

#include <QScopeGuard>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The progress protocol with the window as its owner, for the subsystems' loops. An error
// that escapes a loop leaves the progress window to the window's error guard, which hides it.
TProgressFunction ProgressOf(TForm1 *form) {
    return [form](const QString &action, const QString &operationText, qint32 min, qint32 max,
                  qint32 position) {
        return form->ShowProgress(action, operationText, min, max, position);
    };
}

// The draw's steps come once per row, far more often than a person can see: only one in a
// short while reaches the progress window (the first always, and the first after a confirmed
// cancel, so that the draw stops at the next row), with the files taken and their megabytes
// as words.
TProgressFunction ThrottledDrawProgressOf(TForm1 *form) {
    constexpr auto Every = std::chrono::milliseconds(25);
    auto last = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    return [form, last, Every](const QString &action, const QString &operationText, qint32 min,
                               qint32 max, qint32 position) {
        const auto now = std::chrono::steady_clock::now();
        if (action == ProgressStart() && *last && now - **last < Every &&
            !form->ProgressWindow().CancelMarked())
            return true;
        *last = now;
        if (action == ProgressStart()) {
            const TWorkingState &state = form->State();
            form->ShowProgressWords(QStringLiteral("Выбрано файлов: %1, %2 МБ")
                                        .arg(form->CopyGridModel().RowCount() - 1)
                                        .arg(FormatMB(state.CopyListMB)),
                                    false);
        }
        return form->ShowProgress(action, operationText, min, max, position);
    };
}

} // namespace

void TForm1::ButTrelikClick() {
    ClearCopyList();
    std::vector<qint32> permutation;
    ShuffleIndexes(permutation, m_state.FileCount - 1);
    if (!DrawCopyList(*m_fileGrid, *m_copyGrid, m_state, ui->NeedSize->text(), permutation,
                      ThrottledDrawProgressOf(this)))
        return; // cancelled: the rows taken stay, "Записать!" stays disabled
    ui->LTotalSize->setText(FormatMB(m_state.CopyListMB));
    ui->ButCopy->setEnabled(true);
    ui->PC->setCurrentIndex(static_cast<int>(TPage::CopyFiles));
}

void TForm1::ButFilePlusClick() {
    const std::optional<QString> added = AddRandomFile(*m_fileGrid, *m_copyGrid, m_state);
    if (!added) {
        Dialogs().ShowMessage(this, QStringLiteral("Количество файлов в списках одинаковое!"));
        return;
    }
    ui->LTotalSize->setText(FormatMB(m_state.CopyListMB));
    Dialogs().ShowMessage(this, QStringLiteral("Добавлен файл ") + *added);
}

void TForm1::ButCopyClick() {
    if (!TargetFolderExists(m_state.TargetDir)) {
        Dialogs().ShowMessage(
            this,
            QStringLiteral("Указана неверная конечная папка! Копирование не будет произведено!"));
        return;
    }

    if (ui->CheckWinAmp->isChecked()) {
        // The dialog is shared with the settings file; its filter is the playlist's only for
        // this run, whatever happens in it.
        SaveDialog.Filter = QStringLiteral("*.m3u|*.m3u");
        SaveDialog.DefaultExt = QStringLiteral("m3u");
        const auto restoreDialog = qScopeGuard([this] {
            SaveDialog.Filter = QStringLiteral("*.ini|*.ini");
            SaveDialog.DefaultExt = QStringLiteral("ini");
        });
        if (Dialogs().ExecuteSave(this, SaveDialog))
            WritePlaylist(*m_copyGrid, SaveDialog.FileName, ProgressOf(this));
        ShowProgress(ProgressStop(), QString(), 0, 0, 0);
        return;
    }

    const TCopyRunResult result = CopyListedFiles(
        *m_copyGrid, m_state.TargetDir, ui->CheckName->isChecked(), ProgressOf(this),
        [this](const QString &words, bool busy) { ShowProgressWords(words, busy); });
    if (result.Cancelled)
        return; // a cancelled run says nothing
    Dialogs().ShowMessage(this, CopyClosingMessage(result));
}
