// SPDX-License-Identifier: GPL-3.0-or-later
// The random draw and the writing of the copy list.
#include "app/main.h"

#include "app/conversiongroup.h"
#include "app/devicelayoutgroup.h"
#include "app/devicepicker.h"
#include "app/filelistmodel.h"
#include "app/selectiongroup.h"
#include "app/showmyprogress.h"
#include "app/tagcolumns.h"
#include "core/devices/devicerecord.h"
#include "core/lists/draworder.h"
#include "core/lists/formatmb.h"
#include "core/lists/randomlist.h"
#include "core/platform/errors.h"
#include "core/platform/makefolder.h"
#include "core/run/runflow.h"
#include "core/run/runjobs.h"
#include "core/settings/runhistory.h"
#include "core/writing/devicefit.h"
#include "core/writing/deviceflush.h"
#include "core/writing/playlistwords.h"
#include "core/writing/writer.h"
#include "ui_main.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Shown when writing is refused; the draw uses the shorter WrongTargetMessage.
QString WrongTargetCopyMessage() {
    return TForm1::tr("Указана неверная конечная папка! Копирование не будет произведено!");
}
QString OpenFolderText() {
    return TForm1::tr("Открыть папку");
}

QString MissingTargetQuestion(const QString &target) {
    return TForm1::tr("Конечная папка «%1» не существует. Создать её?")
        .arg(QDir::toNativeSeparators(target));
}

QString WrongTargetMessage() {
    return TForm1::tr("Указана неверная конечная папка!");
}

// A size in bytes as the size field shows it, rounded down so that it never shows more.
QString BytesAsSizeText(qint64 bytes) {
    // One unit of the field is 1,000,000 bytes, cut to hundredths: 1,239,999 bytes give 123.9999,
    // floor makes it 123, and the field shows 1.23. Rounding to the nearest would give 1.24, more
    // than there is.
    return FormatMB(std::floor(static_cast<double>(bytes) / 1e4) / 100.0);
}

// Copies the order options out of the controls, so that the draw job works from plain values and
// not from widgets.
TDrawOrderOptions DrawOrderOptionsOf(const Ui::TForm1 &ui) {
    TDrawOrderOptions options;
    options.Fresh = ui.CheckFresh->isChecked();
    options.FreshRuns = ui.FreshRuns->value();
    options.Balance = ui.CheckBalance->isChecked();
    return options;
}

} // namespace

void TForm1::CheckFreeSpaceClick(bool checked) {
    if (checked) {
        // The typed size must be saved before ShowFreeSpace overwrites the field; unticking puts
        // it back. If the destination is not there, the field keeps the typed text but is
        // read-only all the same.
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
    ui->NeedSize->setText(
        BytesAsSizeText(std::max<qint64>(0, *fit->LimitBytes - KeepFreeBytesOnControls())));
    return true;
}

// With 700 typed and the box then ticked, the field may show 1.23, yet this still returns 700.
QString TForm1::TypedNeedSize() const {
    return ui->CheckFreeSpace->isChecked() ? m_typedNeedSize : ui->NeedSize->text();
}

// While the box is ticked the new text stays hidden in m_typedNeedSize and appears when the box is
// unticked; writing it to the field would replace the free space shown there.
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
    // The leading :: picks the free function; without it the name would find this method. It
    // returns a reason on failure, which is thrown so that callers have no result to check.
    if (const std::optional<QString> failure =
            ::RecordWrittenFiles(HistoryFilePath(), written, ui->CheckFresh->isChecked()))
        throw EWriteError(*failure);
}

TDrawPlan TForm1::DrawPlanOnControls() const {
    TDrawPlan plan;
    plan.LimitText = ui->NeedSize->text();
    plan.FreeSpace = ui->CheckFreeSpace->isChecked();
    plan.KeepFreeBytes = KeepFreeBytesOnControls();
    plan.Fill = ui->CheckFill->isChecked();
    plan.PlaylistBeside = ui->CheckDevicePlaylist->isChecked() && !ui->CheckWinAmp->isChecked();
    plan.Target = m_state.TargetDir;
    plan.Order = DrawOrderOptionsOf(*ui);
    plan.HistoryFile = HistoryFilePath();
    plan.Selection = m_selection->Filter();
    plan.Tags = m_fileList->Tags();
    plan.Music = m_selection->DrawOptions();
    plan.Music.BalanceByArtist = plan.Music.BalanceByArtist && plan.Order.Balance;
    // Once the draw looks at the tags, a song on two albums is drawn once.
    plan.Music.SongOnce = plan.Music.IsActive() || plan.Selection.IsActive();
    plan.TagCacheFile = m_tagColumns->CacheFile();
    if (const TConversionGroup *group = ConversionGroupOf(*this))
        plan.Convert = group->Settings().Rule;
    return plan;
}

void TForm1::ButTrelikClick() {
    const TDrawPlan plan = DrawPlanOnControls();
    // With the free space as the limit, the destination's free space at this moment.
    const std::optional<TDrawOptions> options = DrawOptionsOf(plan);
    if (!options) {
        Dialogs().ShowMessage(this, WrongTargetMessage());
        return;
    }
    if (options->LimitBytes)
        ui->NeedSize->setText(BytesAsSizeText(*options->LimitBytes));
    ClearCopyList();
    Randomize();
    RunJob(MakeDrawJob(m_fileList->List(), plan, *options), DrawOperationText(),
           [this](TJob &job) { DrawEnded(job); });
}

void TForm1::DrawEnded(TJob &job) {
    TDrawJobResult result = static_cast<TDrawJob &>(job).TakeResult();
    if (result.Tags != nullptr)
        m_fileList->SetTags(result.Tags);
    m_copyList->SetList(std::move(result.Drawn));
    if (TConversionGroup *group = ConversionGroupOf(*this))
        group->KeepDrawRoom(result.Outcome.Room);
    if (!result.Outcome.Finished)
        return; // cancelled: the files taken stay, "Записать!" stays disabled
    ShowTotals(TPage::CopyFiles);
    const int recentDrawn = result.Outcome.RecentDrawn;
    ui->LRecentFiles->setText(tr("Файлов из недавних списков: %1").arg(recentDrawn));
    ui->LRecentFiles->setVisible(recentDrawn > 0);
    // A draw that took no file leaves nothing to write.
    ui->ButCopy->setEnabled(m_copyList->FileCount() > 0);
    ui->PC->setCurrentIndex(static_cast<int>(TPage::CopyFiles));
    // The next step is the writing: one key away.
    if (ui->ButCopy->isEnabled())
        ui->ButCopy->setFocus(Qt::OtherFocusReason);
    if (result.Outcome.NoFileFits) {
        // The room that earlier runs took may be given back by a refresh of the device.
        const QString words = NoFileFitsText(*result.Outcome.NoFileFits);
        if (!TargetDeviceHasRecord())
            Dialogs().ShowMessage(this, words);
        else if (Dialogs().ShowMessageWithAction(this, words, tr("Обновить устройство")))
            ButRefreshDeviceClick();
    }
}

bool TForm1::TargetDeviceHasRecord() const {
    const std::optional<TRemovableVolume> volume = m_devicePicker->Chosen();
    if (!volume || volume->MountPoint.isEmpty())
        return false;
    const QString &target = m_state.TargetDir;
    const QString root = volume->MountPoint;
    if (target != root && !target.startsWith(root.endsWith(u'/') ? root : root + u'/'))
        return false;
    return !ReadDeviceRecord(root).Files.empty();
}

void TForm1::ButFilePlusClick() {
    TFileList copyList = m_copyList->List();
    // Works on a copy of the copy list, so the model changes only when a file was really added. No
    // result means that the full list has no file left to add.
    const std::optional<QString> added = AddRandomFile(m_fileList->List(), copyList);
    if (!added) {
        Dialogs().ShowMessage(this, tr("Количество файлов в списках одинаковое!"));
        return;
    }
    m_copyList->SetList(std::move(copyList));
    // The file can be written at once, even after a draw that took nothing.
    ui->ButCopy->setEnabled(true);
    ShowTotals(TPage::CopyFiles);
    Dialogs().ShowMessage(this, tr("Добавлен файл %1").arg(*added));
}

void TForm1::ButCopyClick() {
    if (!TargetFolderReady())
        return;

    if (ui->CheckWinAmp->isChecked()) {
        // The dialog is shared with the settings file; its filter is the playlist's only for
        // this run, whatever happens in it.
        SaveDialog.Filter = QStringLiteral("*.m3u|*.m3u");
        SaveDialog.DefaultExt = QStringLiteral("m3u");
        const bool chosen = Dialogs().ExecuteSave(this, SaveDialog);
        SaveDialog.Filter = QStringLiteral("*.ini|*.ini");
        SaveDialog.DefaultExt = QStringLiteral("ini");
        if (!chosen)
            return;
        const QString fileName = SaveDialog.FileName;
        RunJob(MakePlaylistJob(m_copyList->List(), fileName, CopyListTags()),
               PlaylistOperationText(),
               [this, fileName](TJob &job) { PlaylistEnded(job, fileName); });
        return;
    }

    TCopyOptions options;
    options.DevicePlaylist = ui->CheckDevicePlaylist->isChecked();
    options.Tags = CopyListTags();
    if (const TConversionGroup *group = ConversionGroupOf(*this))
        options.Convert = group->RunOptions();
    const TDeviceLayoutSettings layout = DeviceLayoutOnControls();
    options.Naming = layout.Naming;
    options.Layout = layout.Layout;
    options.TagCacheFile = m_tagColumns->CacheFile();
    // A list that will not fit is said before anything is written (not a list to convert: its
    // sizes are known only once converted).
    const bool numbered = ui->CheckName->isChecked();
    const std::optional<TCopyFit> fit =
        CheckCopyFits(m_copyList->List(), m_state.TargetDir, numbered, options);
    if (fit && !fit->Fits()) {
        if (!Dialogs().Choose(this, CopyDoesNotFitText(*fit), tr("Записать то, что поместится"),
                              tr("Отмена")))
            return;
        options.OnlyWhatFits = true;
    }
    RunJob(MakeCopyJob(m_copyList->List(), m_state.TargetDir, numbered, options),
           CopyOperationText(), [this](TJob &job) { CopyEnded(job); });
}

std::shared_ptr<const TTagTable> TForm1::CopyListTags() const {
    // The full list's tags are the newest of the copy list's store.
    if (m_fileList->Tags() != nullptr && m_fileList->List().Store() == m_copyList->List().Store())
        return m_fileList->Tags();
    return m_copyList->Tags();
}

void TForm1::PlaylistEnded(TJob &job, const QString &fileName) {
    const TPlaylistJobResult &result = static_cast<TPlaylistJob &>(job).Result();
    const QString note = PlaylistNotWrittenNote(result.Written);
    // A cancelled playlist is no completed run, though it keeps the lines written.
    if (result.Cancelled) {
        if (!note.isEmpty())
            Dialogs().ShowMessage(this, note);
        return;
    }
    // With 100 files in the list and 3 in NotWritten, the message reports 97.
    const int files = m_copyList->FileCount() - static_cast<int>(result.Written.NotWritten.size());
    Dialogs().ShowMessage(this, PlaylistClosingMessage(fileName, files, note));
    RecordWrittenFiles(m_copyList->List().Paths());
}

void TForm1::CopyEnded(TJob &job) {
    const TCopyRunResult &result = static_cast<TCopyJob &>(job).Result();
    if (result.Cancelled) {
        // What was copied before the cancel stays: the user learns what it was, and the fresh
        // picks know it.
        Dialogs().ShowMessage(this, CopyCancelledMessage(result));
        RecordWrittenFiles(result.Written);
        WatchFlush(result.FlushGoingOn);
        return;
    }
    // The folder is opened only if the user picks the action, and the second message appears only
    // if opening it then fails.
    if (Dialogs().ShowMessageWithAction(this, CopyClosingMessage(result), OpenFolderText()) &&
        !QDesktopServices::openUrl(QUrl::fromLocalFile(m_state.TargetDir)))
        Dialogs().ShowMessage(this, tr("Папка «%1» не открыта: в системе не найдена программа, "
                                       "которая показывает папки.")
                                        .arg(QDir::toNativeSeparators(m_state.TargetDir)));
    RecordWrittenFiles(result.Written);
}

// Ignores a null flush and one already watched. The timer is made at the first need and reused;
// CheckFlushGoingOn stops it.
void TForm1::WatchFlush(std::shared_ptr<TDeviceFlush> flush) {
    if (!flush || flush == m_flushGoingOn)
        return;
    m_flushGoingOn = std::move(flush);
    if (!m_flushWatch) {
        m_flushWatch = new QTimer(this);
        m_flushWatch->setInterval(std::chrono::milliseconds(200));
        connect(m_flushWatch, &QTimer::timeout, this, &TForm1::CheckFlushGoingOn);
    }
    m_flushWatch->start();
}

void TForm1::CheckFlushGoingOn() {
    // Told between operations only: a copy that runs waits for the flush itself.
    if (!m_flushGoingOn || !m_flushGoingOn->Finished() || Busy())
        return;
    // The timer is stopped and the member emptied before the message box, whose own event loop
    // could otherwise let the timer report the same flush again. The pointer returned by exchange
    // keeps the flush alive while Failure is read.
    m_flushWatch->stop();
    const QString failure = std::exchange(m_flushGoingOn, nullptr)->Failure();
    Dialogs().ShowMessage(
        this, failure.isEmpty() ? tr("Данные записаны на устройство: теперь его можно отключить.")
                                : tr("Не удалось записать данные на устройство:\n%1").arg(failure));
}

// QFileInfo::exists follows links and is false for a link whose target is gone, so isSymLink is
// tested as well; otherwise creating a folder would be offered where a dangling link stands. An
// empty name is refused without a question.
bool TForm1::TargetFolderReady() {
    const QString &target = m_state.TargetDir;
    if (TargetFolderExists(target))
        return true;
    // A folder that is simply not there yet is offered; anything else in its place is refused.
    if (target.isEmpty() || QFileInfo(target).exists() || QFileInfo(target).isSymLink() ||
        !Dialogs().Confirm(this, MissingTargetQuestion(target))) {
        // Also reached when the user declines to create the folder, so every refusal says that
        // nothing will be copied.
        Dialogs().ShowMessage(this, WrongTargetCopyMessage());
        return false;
    }
    if (const TResult<void> made = MakeFolderWithParents(target); !made) {
        Dialogs().ShowMessage(this,
                              tr("Не удалось создать конечную папку «%1»: %2")
                                  .arg(QDir::toNativeSeparators(target), made.Error().Reason));
        return false;
    }
    return true;
}
