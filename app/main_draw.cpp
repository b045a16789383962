// SPDX-License-Identifier: GPL-3.0-or-later
// The random draw and the writing of the copy list.
#include "app/main.h"

#include "app/filelistmodel.h"
#include "app/showmyprogress.h"
#include "core/lists/draworder.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"
#include "core/platform/errors.h"
#include "core/platform/makefolder.h"
#include "core/settings/runhistory.h"
#include "core/writing/devicefit.h"
#include "core/writing/writer.h"
#include "ui_main.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSpinBox>
#include <QUrl>

#include <cmath>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString WrongTargetCopyMessage =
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

// The progress protocol with the window as its owner, for the subsystems' loops. An error
// that escapes a loop leaves the progress window to the window's error guard, which hides it.
TProgressFunction ProgressOf(TForm1 *form) {
    return [form](const QString &action, const QString &operationText, qint32 min, qint32 max,
                  qint32 position) {
        return form->ShowProgress(action, operationText, min, max, position);
    };
}

const QString WrongTargetMessage = QStringLiteral("Указана неверная конечная папка!");

// A size in bytes as the size field shows it, rounded down so that it never shows more.
QString BytesAsSizeText(qint64 bytes) {
    return FormatMB(std::floor(static_cast<double>(bytes) / 1e4) / 100.0);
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

TDrawOrderOptions DrawOrderOptionsOf(const Ui::TForm1 &ui) {
    TDrawOrderOptions options;
    options.Fresh = ui.CheckFresh->isChecked();
    options.FreshRuns = ui.FreshRuns->value();
    options.Balance = ui.CheckBalance->isChecked();
    return options;
}

// The draw's steps come once per row, far more often than a person can see: only one in a
// short while reaches the progress window (the first always, and the first after a confirmed
// cancel, so that the draw stops at the next row), with the files taken and their megabytes
// as words. A step takes less time than reading the clock, so the clock is read only once in
// a few steps.
TProgressFunction ThrottledDrawProgressOf(TForm1 *form, const TFileList &drawn) {
    constexpr auto Every = std::chrono::milliseconds(25);
    constexpr unsigned StepsPerClockReading = 32;
    struct TThrottle {
        std::optional<std::chrono::steady_clock::time_point> Last;
        unsigned Skipped = 0;
    };
    auto throttle = std::make_shared<TThrottle>();
    return [form, throttle, Every, &drawn](const QString &action, const QString &operationText,
                                           qint32 min, qint32 max, qint32 position) {
        const bool step = action == ProgressStart();
        if (step && throttle->Last && !form->ProgressWindow().CancelMarked()) {
            if (++throttle->Skipped < StepsPerClockReading)
                return true;
            throttle->Skipped = 0;
            if (std::chrono::steady_clock::now() - *throttle->Last < Every)
                return true;
        }
        throttle->Last = std::chrono::steady_clock::now();
        throttle->Skipped = 0;
        if (step) {
            form->ShowProgressWords(
                QCoreApplication::translate("Draw", "Выбрано файлов: %1, %2 МБ")
                    .arg(drawn.Count())
                    .arg(FormatMB(static_cast<double>(drawn.TotalBytes()) / 1e6)),
                false);
        }
        return form->ShowProgress(action, operationText, min, max, position);
    };
}

} // namespace

void TForm1::CheckFreeSpaceClick(bool checked) {
    if (checked) {
        m_typedNeedSize = ui->NeedSize->text();
        ui->NeedSize->setReadOnly(true);
        ShowFreeSpace();
    } else {
        ui->NeedSize->setReadOnly(false);
        ui->NeedSize->setText(m_typedNeedSize);
    }
}

bool TForm1::ShowFreeSpace() {
    if (!ui->CheckFreeSpace->isChecked())
        return true;
    const std::optional<TDrawOptions> fit = DestinationDrawOptions(m_state.TargetDir, false);
    if (!fit)
        return false;
    ui->NeedSize->setText(BytesAsSizeText(*fit->LimitBytes));
    return true;
}

QString TForm1::TypedNeedSize() const {
    return ui->CheckFreeSpace->isChecked() ? m_typedNeedSize : ui->NeedSize->text();
}

void TForm1::SetTypedNeedSize(const QString &text) {
    if (ui->CheckFreeSpace->isChecked())
        m_typedNeedSize = text;
    else
        ui->NeedSize->setText(text);
}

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
    TDrawOptions options;
    if (ui->CheckFreeSpace->isChecked()) {
        // The destination's free space at this moment is the limit.
        const bool playlist = ui->CheckDevicePlaylist->isChecked() && !ui->CheckWinAmp->isChecked();
        const std::optional<TDrawOptions> fit = DestinationDrawOptions(m_state.TargetDir, playlist);
        if (!fit) {
            Dialogs().ShowMessage(this, WrongTargetMessage);
            return;
        }
        options = *fit;
        ui->NeedSize->setText(BytesAsSizeText(*options.LimitBytes));
    }
    options.Fill = ui->CheckFill->isChecked();
    ClearCopyList();
    const TDrawOrderOptions order = DrawOrderOptionsOf(*ui);
    const TRecentFiles recent =
        order.Fresh ? RecentFiles(ReadRunHistory(HistoryFilePath()), order) : TRecentFiles();
    Randomize();
    const std::vector<qint32> permutation =
        BuildDrawOrder(m_fileList->List(), order.Balance, recent);
    TFileList drawn;
    const bool finished = DrawCopyList(m_fileList->List(), drawn, ui->NeedSize->text(), permutation,
                                       ThrottledDrawProgressOf(this, drawn), options);
    m_copyList->SetList(std::move(drawn));
    if (!finished)
        return; // cancelled: the files taken stay, "Записать!" stays disabled
    ShowTotals(TPage::CopyFiles);
    const int recentDrawn = CountRecentFiles(m_copyList->List(), recent);
    ui->LRecentFiles->setText(QStringLiteral("Файлов из недавних списков: %1").arg(recentDrawn));
    ui->LRecentFiles->setVisible(recentDrawn > 0);
    // A draw that took no file leaves nothing to write.
    ui->ButCopy->setEnabled(m_copyList->FileCount() > 0);
    ui->PC->setCurrentIndex(static_cast<int>(TPage::CopyFiles));
}

void TForm1::ButFilePlusClick() {
    TFileList copyList = m_copyList->List();
    const std::optional<QString> added = AddRandomFile(m_fileList->List(), copyList);
    if (added)
        m_copyList->SetList(std::move(copyList));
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
        bool completed = false;
        if (Dialogs().ExecuteSave(this, SaveDialog)) {
            bool cancelled = false;
            result = WritePlaylist(m_copyList->List(), SaveDialog.FileName,
                                   NotingCancel(ProgressOf(this), cancelled));
            completed = !cancelled;
        }
        ShowProgress(ProgressStop(), QString(), 0, 0, 0);
        const QString note = PlaylistNotWrittenNote(result);
        if (completed) {
            const int files = m_copyList->FileCount() - static_cast<int>(result.NotWritten.size());
            Dialogs().ShowMessage(this, PlaylistClosingMessage(SaveDialog.FileName, files, note));
        } else if (!note.isEmpty()) {
            Dialogs().ShowMessage(this, note);
        }
        // A cancelled playlist is no completed run, though it keeps the lines written.
        if (completed)
            RecordWrittenFiles(m_copyList->List().Paths());
        return;
    }

    TCopyOptions options;
    options.DevicePlaylist = ui->CheckDevicePlaylist->isChecked();
    const TCopyRunResult result = CopyListedFiles(
        m_copyList->List(), m_state.TargetDir, ui->CheckName->isChecked(), ProgressOf(this),
        options, [this](const QString &words, bool busy) { ShowProgressWords(words, busy); });
    if (result.Cancelled)
        return; // a cancelled run says nothing
    if (Dialogs().ShowMessageWithAction(this, CopyClosingMessage(result), OpenFolderText))
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_state.TargetDir));
    RecordWrittenFiles(result.Written);
}

bool TForm1::TargetFolderReady() {
    const QString &target = m_state.TargetDir;
    if (TargetFolderExists(target))
        return true;
    // A folder that is simply not there yet is offered; anything else in its place is refused.
    if (target.isEmpty() || QFileInfo(target).exists() || QFileInfo(target).isSymLink() ||
        !Dialogs().Confirm(this, MissingTargetQuestion(target))) {
        Dialogs().ShowMessage(this, WrongTargetCopyMessage);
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
