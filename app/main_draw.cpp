// The random draw and the writing of the copy list.
#include "app/main.h"

#include "lists/draworder.h"
#include "lists/formatmb.h"
#include "lists/randomlist.h"
#include "lists/stringgrid.h"
#include "platform/errors.h"
#include "settings/runhistory.h"
#include "ui_main.h"
#include "writing/writer.h"

#include <QScopeGuard>
#include <QSpinBox>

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

// The same protocol, noting whether the user cancelled.
TProgressFunction NotingCancel(TProgressFunction progress, bool &cancelled) {
    return [progress = std::move(progress), &cancelled](const QString &action,
                                                        const QString &operationText, qint32 min,
                                                        qint32 max, qint32 position) {
        const bool goOn = progress(action, operationText, min, max, position);
        if (!goOn)
            cancelled = true;
        return goOn;
    };
}

TDrawOptions DrawOptionsOf(const Ui::TForm1 &ui) {
    TDrawOptions options;
    options.Fresh = ui.CheckFresh->isChecked();
    options.FreshRuns = ui.FreshRuns->value();
    options.Balance = ui.CheckBalance->isChecked();
    return options;
}

} // namespace

QString TForm1::HistoryFilePath() const {
    return RunHistoryFilePath(SettingsFilePath());
}

void TForm1::RecordWrittenFiles(const QStringList &written) {
    try {
        RecordRun(HistoryFilePath(), written);
    } catch (const EWriteError &) {
        // The files were written all the same; that the history could not be kept matters
        // only while the fresh picks rely on it.
        if (ui->CheckFresh->isChecked())
            throw;
    }
}

void TForm1::ButTrelikClick() {
    ClearCopyList();
    const TDrawOptions options = DrawOptionsOf(*ui);
    const TRecentFiles recent =
        options.Fresh ? RecentFiles(ReadRunHistory(HistoryFilePath()), options) : TRecentFiles();
    Randomize();
    const std::vector<qint32> order =
        BuildDrawOrder(*m_fileGrid, m_state.FileCount, options.Balance, recent);
    if (!DrawCopyList(*m_fileGrid, *m_copyGrid, m_state, ui->NeedSize->text(), order,
                      ProgressOf(this)))
        return; // cancelled: the rows taken stay, "Записать!" stays disabled
    ui->LTotalSize->setText(FormatMB(m_state.CopyListMB));
    const int recentDrawn = CountRecentFiles(*m_copyGrid, recent);
    ui->LRecentFiles->setText(QStringLiteral("Файлов из недавних списков: %1").arg(recentDrawn));
    ui->LRecentFiles->setVisible(recentDrawn > 0);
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
        bool written = false;
        if (Dialogs().ExecuteSave(this, SaveDialog)) {
            bool cancelled = false;
            WritePlaylist(*m_copyGrid, SaveDialog.FileName,
                          NotingCancel(ProgressOf(this), cancelled));
            written = !cancelled;
        }
        ShowProgress(ProgressStop(), QString(), 0, 0, 0);
        // A cancelled playlist is no completed run, though it keeps the lines written.
        if (written)
            RecordWrittenFiles(ListedFiles(*m_copyGrid));
        return;
    }

    const TCopyRunResult result = CopyListedFiles(*m_copyGrid, m_state.TargetDir,
                                                  ui->CheckName->isChecked(), ProgressOf(this));
    if (result.Cancelled)
        return; // a cancelled run says nothing
    Dialogs().ShowMessage(this, CopyClosingMessage(result));
    RecordWrittenFiles(result.Written);
}
