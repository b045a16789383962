// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's handlers of devices: the device list, "Обновить устройство" and "Извлечь".
#include "app/main.h"

#include "app/devicepicker.h"
#include "app/filelistmodel.h"
#include "app/inputs.h"
#include "core/devices/eject.h"
#include "core/devices/refresh.h"
#include "core/lists/randomlist.h"
#include "core/run/runjobs.h"
#include "ui_main.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <optional>

namespace {

using TDevicePlanJob = TJobOf<std::optional<TDevicePlan>>;
using TEjectJob = TJobOf<std::optional<QString>>;

// A free function has no tr() of its own, so the translation context "Devices" is named here by
// hand.
QString EjectOperationText() {
    return QCoreApplication::translate("Devices", "извлечение устройства.");
}

} // namespace

// Each signal of the picker enters its handler through Guarded, so an exception ends in a message
// box instead of reaching the event loop. The picker is a child of the window, which deletes it.
void TForm1::SetupDevicePicker() {
    m_devicePicker = new TDevicePicker(this);
    // Under the destination folder's field and its button, no wider than they are.
    ui->FoldersLayout->addWidget(m_devicePicker, 2, 1, 1, 2);
    // Capturing volume by reference is enough because Guarded calls the inner handler before this
    // slot returns.
    connect(m_devicePicker, &TDevicePicker::VolumeChosen, this,
            [this](const TRemovableVolume &volume) { Guarded([&] { DeviceChosen(volume); }); });
    connect(m_devicePicker, &TDevicePicker::RefreshClicked, this,
            [this] { Guarded([this] { ButRefreshDeviceClick(); }); });
    connect(m_devicePicker, &TDevicePicker::EjectClicked, this,
            [this] { Guarded([this] { ButEjectClick(); }); });
}

// Makes the volume the destination, as picking its root folder would. TargetDir is set first
// because ShowFreeSpace measures that folder; with CheckFreeSpace unticked the size field stays as
// typed.
void TForm1::DeviceChosen(const TRemovableVolume &volume) {
    m_state.TargetDir = volume.MountPoint;
    ui->LDirOut->setText(ShortenPath(m_state.TargetDir));
    ShowFreeSpace();
}

// Runs in two jobs: the first only plans, DevicePlanEnded then shows the plan and asks, and the
// second carries it out. All controls are read here, before the worker starts.
void TForm1::ButRefreshDeviceClick() {
    const std::optional<TRemovableVolume> volume = m_devicePicker->Chosen();
    if (!volume)
        return;
    if (m_fileList->FileCount() == 0) {
        Dialogs().ShowMessage(this, tr("Общий список пуст: сначала нажмите «Общий список»."));
        return;
    }
    TDeviceRunSettings settings;
    settings.Root = volume->MountPoint;
    settings.Numbered = ui->CheckName->isChecked();
    settings.Playlist = ui->CheckDevicePlaylist->isChecked();
    // The device is filled: the draw goes on past a file that does not fit, and the files of
    // the last runs come last.
    settings.Draw.LimitText = ui->NeedSize->text();
    settings.Draw.Fill = true;
    // ButTrelikClick takes Fill and Fresh from their check boxes; a device run sets both whatever
    // those boxes say.
    settings.Draw.Order.Fresh = true;
    settings.Draw.Order.FreshRuns = ui->FreshRuns->value();
    settings.Draw.Order.Balance = ui->CheckBalance->isChecked();
    settings.Draw.HistoryFile = HistoryFilePath();
    Randomize();
    // The list and the settings are captured by value, since this method returns while the worker
    // still uses them.
    RunJob(std::make_unique<TDevicePlanJob>(
               [fullList = m_fileList->List(), settings](TJobContext &context) {
                   return PlanDeviceRun(fullList, settings, context.ProgressProtocol());
               }),
           DrawOperationText(), [this](TJob &job) { DevicePlanEnded(job); });
}

// An empty result means the device could not be reached, while a plan with DrawFinished false
// means a cancel and ends silently. Nothing is removed or written before the user confirms.
void TForm1::DevicePlanEnded(TJob &job) {
    std::optional<TDevicePlan> plan = static_cast<TDevicePlanJob &>(job).TakeResult();
    if (!plan) {
        Dialogs().ShowMessage(
            this, tr("Устройство недоступно: %1").arg(QDir::toNativeSeparators(m_state.TargetDir)));
        return;
    }
    if (!plan->DrawFinished)
        return; // cancelled
    if (plan->Remove.empty() && plan->Write.IsEmpty()) {
        Dialogs().ShowMessage(this, DevicePlanText(*plan) + QStringLiteral("\n\n") +
                                        tr("Обновлять нечего."));
        return;
    }
    if (!Dialogs().Confirm(this, DevicePlanText(*plan) + QStringLiteral("\n\n") +
                                     tr("Обновить устройство?")))
        return;
    // The plan is moved into the job, so its text has to be made before this point.
    RunJob(MakeDeviceRunJob(std::move(*plan)), RemovalOperationText(),
           [this](TJob &ended) { DeviceRunEnded(ended); });
}

void TForm1::DeviceRunEnded(TJob &job) {
    const TDeviceRunResult &result = static_cast<TDeviceRunJob &>(job).Result();
    ShowFreeSpace();
    Dialogs().ShowMessage(this, DeviceRunClosingMessage(result));
    // What was written is on the device, cancelled or not: the fresh picks see it.
    RecordWrittenFiles(result.Copy.Written);
}

// The volume is copied into the job, because the local optional is gone once this handler returns.
void TForm1::ButEjectClick() {
    const std::optional<TRemovableVolume> volume = m_devicePicker->Chosen();
    if (!volume)
        return;
    RunJob(std::make_unique<TEjectJob>([volume = *volume](TJobContext &context) {
               context.SetWords(QString(), true);
               return EjectVolume(volume);
           }),
           EjectOperationText(), [this](TJob &job) { EjectEnded(job); });
}

void TForm1::EjectEnded(TJob &job) {
    // An empty optional is success here and a text is the reason of the failure, the reverse of
    // the plan job, where empty means failure.
    const std::optional<QString> &failure = static_cast<TEjectJob &>(job).Result();
    if (failure)
        Dialogs().ShowMessage(this, tr("Не удалось извлечь устройство: %1").arg(*failure));
    else
        Dialogs().ShowMessage(this, tr("Устройство можно отключить."));
}
