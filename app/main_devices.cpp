// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's handlers of devices: the device list, "Обновить устройство" and "Извлечь".
#include "app/main.h"

#include "app/conversiongroup.h"
#include "app/devicelayoutgroup.h"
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

using TEjectJob = TJobOf<std::optional<QString>>;

// A function rather than a constant, so that the text is translated at each call, by the
// translator installed at that moment.
QString EjectOperationText() {
    return QCoreApplication::translate("Devices", "извлечение устройства.");
}

} // namespace

// Until this has run, m_devicePicker is null, which KeepFreeBytesOnControls allows for. The picker
// is a child of the window and goes with it. Each signal passes through Guarded, since an
// exception must not leave a Qt slot.
void TForm1::SetupDevicePicker() {
    m_devicePicker = new TDevicePicker(this);
    // Under the destination folder's field and its button, no wider than they are.
    ui->FoldersLayout->addWidget(m_devicePicker, 2, 1, 1, 2);
    connect(m_devicePicker, &TDevicePicker::VolumeChosen, this,
            [this](const TRemovableVolume &volume) { Guarded([&] { DeviceChosen(volume); }); });
    connect(m_devicePicker, &TDevicePicker::RefreshClicked, this,
            [this] { Guarded([this] { ButRefreshDeviceClick(); }); });
    connect(m_devicePicker, &TDevicePicker::EjectClicked, this,
            [this] { Guarded([this] { ButEjectClick(); }); });
    // Another amount to keep free changes the size offered; with CheckFreeSpace unticked this
    // leaves the typed size alone.
    connect(m_devicePicker, &TDevicePicker::KeepFreeChanged, this,
            [this] { Guarded([this] { ShowFreeSpace(); }); });
}

void TForm1::DeviceChosen(const TRemovableVolume &volume) {
    // The device left keeps what the user set for it.
    KeepDeviceProfile();
    // Changed only after KeepDeviceProfile, which files the controls under the UUID and root held
    // here; set earlier, the old device's settings would land in the new device's profile.
    m_profileUuid = volume.Uuid;
    m_profileRoot = volume.MountPoint;
    const auto known = m_deviceProfiles.find(volume.Uuid);
    if (!volume.Uuid.isEmpty() && known != m_deviceProfiles.end()) {
        ShowDeviceProfile(known->second, volume.MountPoint);
    } else {
        // A device without a UUID gets no profile: its root becomes the destination and the other
        // settings stay as they are.
        m_state.TargetDir = volume.MountPoint;
        ui->LDirOut->setText(ShortenPath(m_state.TargetDir));
        // A device seen for the first time takes the settings as they are.
        if (!volume.Uuid.isEmpty())
            m_deviceProfiles[volume.Uuid] = DeviceProfileOnControls(volume.MountPoint);
    }
    ShowFreeSpace();
}

TDeviceProfile TForm1::DeviceProfileOnControls(const QString &root) const {
    TDeviceProfile profile;
    // A destination outside root gives an empty sub-folder, which stands for the root itself;
    // KeepDeviceProfile therefore checks for that case before it stores anything.
    profile.SubFolder = SubFolderOnDevice(root, m_state.TargetDir).value_or(QString());
    profile.LeaveFreeMB = m_devicePicker->KeepFreeMB();
    // The rule is derived from two controls: ticked with 500 MB to keep gives LeaveFree, ticked
    // with 0 gives FreeSpace, and unticked gives Fixed whatever the number.
    if (!ui->CheckFreeSpace->isChecked())
        profile.SizeRule = TDeviceSizeRule::Fixed;
    else if (profile.LeaveFreeMB > 0)
        profile.SizeRule = TDeviceSizeRule::LeaveFree;
    else
        profile.SizeRule = TDeviceSizeRule::FreeSpace;
    // Not the field's own text, which is the free space while CheckFreeSpace is ticked.
    profile.Size = TypedNeedSize();
    profile.Numbered = ui->CheckName->isChecked();
    profile.Playlist = ui->CheckDevicePlaylist->isChecked();
    profile.Layout = DeviceLayoutOnControls();
    if (const TConversionGroup *group = ConversionGroupOf(*this))
        profile.Convert = group->Settings();
    return profile;
}

void TForm1::ShowDeviceProfile(const TDeviceProfile &profile, const QString &root) {
    // Set before the controls, because the free space and the room to keep are both worked out
    // from this folder.
    m_state.TargetDir = DeviceDestination(root, profile);
    ui->LDirOut->setText(ShortenPath(m_state.TargetDir));
    // The size field first takes the rule, then the size typed.
    ui->CheckFreeSpace->setChecked(profile.SizeRule != TDeviceSizeRule::Fixed);
    // Goes by the box just set: ticked, the size waits in m_typedNeedSize; unticked, it goes into
    // the field.
    SetTypedNeedSize(profile.Size);
    // The number is 0 for the other rules, so that FreeSpace is not read back from the controls as
    // LeaveFree.
    m_devicePicker->SetKeepFreeMB(
        profile.SizeRule == TDeviceSizeRule::LeaveFree ? profile.LeaveFreeMB : 0);
    ui->CheckName->setChecked(profile.Numbered);
    ui->CheckDevicePlaylist->setChecked(profile.Playlist);
    ShowDeviceLayout(profile.Layout);
    if (TConversionGroup *group = ConversionGroupOf(*this))
        group->SetSettings(profile.Convert);
    // Needed even if the box was ticked already: setChecked signals nothing when the state stays
    // the same, yet the folder may be another.
    ShowFreeSpace();
}

TDeviceLayoutSettings TForm1::DeviceLayoutOnControls() const {
    if (const TDeviceLayoutGroup *group = DeviceLayoutGroupOf(*this))
        return group->Settings();
    return {};
}

void TForm1::ShowDeviceLayout(const TDeviceLayoutSettings &layout) {
    if (TDeviceLayoutGroup *group = DeviceLayoutGroupOf(*this))
        group->SetSettings(layout);
}

// Keeps nothing once the destination has moved off the device: the profile would otherwise lose
// its sub-folder to an empty one. The root is the remembered one, as DeviceChosen calls this when
// another volume has been chosen.
void TForm1::KeepDeviceProfile() {
    if (m_profileUuid.isEmpty() || !SubFolderOnDevice(m_profileRoot, m_state.TargetDir))
        return;
    m_deviceProfiles[m_profileUuid] = DeviceProfileOnControls(m_profileRoot);
}

// Gives 0 unless the free space is the limit and the destination lies on the chosen device, so a
// reserve set for a device never shrinks a draw into another folder.
qint64 TForm1::KeepFreeBytesOnControls() const {
    if (!m_devicePicker)
        return 0; // the window is being made
    const std::optional<TRemovableVolume> volume = m_devicePicker->Chosen();
    if (!volume || !ui->CheckFreeSpace->isChecked() ||
        !SubFolderOnDevice(volume->MountPoint, m_state.TargetDir))
        return 0;
    // Decimal megabytes, widened before multiplying: 3000 MB is 3,000,000,000 bytes, more than a
    // 32-bit int holds.
    return qint64(m_devicePicker->KeepFreeMB()) * 1'000'000;
}

// The first of three steps: this starts the planning job, DevicePlanEnded shows the plan and asks,
// and DeviceRunEnded reports the run.
void TForm1::ButRefreshDeviceClick() {
    const std::optional<TRemovableVolume> volume = m_devicePicker->Chosen();
    if (!volume)
        return;
    if (m_fileList->FileCount() == 0) {
        Dialogs().ShowMessage(this, tr("Общий список пуст: сначала нажмите «Общий список»."));
        return;
    }
    // The device's profile as the controls show it: the sub-folder, the size rule, the numbers,
    // the playlist, the names, the limits and the conversion.
    TDeviceRunSettings settings =
        DeviceRunSettingsOf(DeviceProfileOnControls(volume->MountPoint), volume->MountPoint);
    // The draw of "Создать список" within the profile's size; the device is filled, the files
    // of the last runs last.
    TDrawPlan draw = DrawPlanOnControls();
    // Taken from the profile's draw before the next line replaces that draw with the one on the
    // controls.
    draw.LimitText = settings.Draw.LimitText;
    settings.Draw = std::move(draw);
    const TDrawOrderOptions order = settings.Draw.Order;
    SetRefreshDraw(settings, order, HistoryFilePath());
    Randomize();
    RunJob(MakeDevicePlanJob(m_fileList->List(), settings), DrawOperationText(),
           [this](TJob &job) { DevicePlanEnded(job); });
}

void TForm1::DevicePlanEnded(TJob &job) {
    TDevicePlanJobResult result = static_cast<TDevicePlanJob &>(job).TakeResult();
    // Tags read before a cancel are kept too, so this comes ahead of the check for it.
    if (result.Tags != nullptr)
        m_fileList->SetTags(result.Tags);
    if (result.Cancelled)
        return;
    std::optional<TDevicePlan> &plan = result.Plan;
    // No plan means that the device could not be reached; a plan with nothing to do is the
    // separate case below.
    if (!plan) {
        Dialogs().ShowMessage(
            this, tr("Устройство недоступно: %1").arg(QDir::toNativeSeparators(m_state.TargetDir)));
        return;
    }
    // Both parts must be empty: a plan that only removes files is still offered.
    if (plan->Remove.empty() && plan->Write.IsEmpty()) {
        Dialogs().ShowMessage(this, DevicePlanText(*plan) + QStringLiteral("\n\n") +
                                        tr("Обновлять нечего."));
        return;
    }
    if (!Dialogs().Confirm(this, DevicePlanText(*plan) + QStringLiteral("\n\n") +
                                     tr("Обновить устройство?")))
        return;
    // The plan is moved into the job, so its text has to be made before this.
    RunJob(MakeDeviceRunJob(std::move(*plan)), RemovalOperationText(),
           [this](TJob &ended) { DeviceRunEnded(ended); });
}

void TForm1::DeviceRunEnded(TJob &job) {
    const TDeviceRunResult &result = static_cast<TDeviceRunJob &>(job).Result();
    // The run has changed what is free on the device, so the size field is brought up to date
    // first.
    ShowFreeSpace();
    // Shown before the history is written: RecordWrittenFiles throws when that fails, and the
    // outcome would then go untold.
    Dialogs().ShowMessage(this, DeviceRunClosingMessage(result));
    // What was written is on the device, cancelled or not: the fresh picks see it.
    RecordWrittenFiles(result.Copy.Written);
}

void TForm1::ButEjectClick() {
    const std::optional<TRemovableVolume> volume = m_devicePicker->Chosen();
    if (!volume)
        return;
    // The volume is captured by value, because the work runs on a worker thread after this handler
    // has returned.
    RunJob(std::make_unique<TEjectJob>([volume = *volume](TJobContext &context) {
               context.SetWords(QString(), true);
               return EjectVolume(volume);
           }),
           EjectOperationText(), [this](TJob &job) { EjectEnded(job); });
}

void TForm1::EjectEnded(TJob &job) {
    // The result holds the reason of a failure; an empty one means that the eject succeeded.
    const std::optional<QString> &failure = static_cast<TEjectJob &>(job).Result();
    if (failure)
        Dialogs().ShowMessage(this, tr("Не удалось извлечь устройство: %1").arg(*failure));
    else
        Dialogs().ShowMessage(this, tr("Устройство можно отключить."));
}
