// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/devicepicker.h"

#include "core/lists/formatmb.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

namespace {

// One lister shared by all pickers, created on first use. It is returned by reference so that
// SetListerForTests can assign to it; while it is empty, the constructor takes
// ListRemovableVolumes.
TVolumeWatcher::TLister &ListerForTests() {
    static TVolumeWatcher::TLister lister;
    return lister;
}

// Divides by 1e9, so these are decimal gigabytes: 16000000000 bytes are handed to FormatMB as 16.
QString GBText(qint64 bytes) {
    return FormatMB(static_cast<double>(bytes) / 1e9);
}

} // namespace

TDevicePicker::TDevicePicker(QWidget *parent)
    : QWidget(parent)
    , m_watcher(std::make_unique<TVolumeWatcher>(
          ListerForTests() ? ListerForTests() : TVolumeWatcher::TLister(ListRemovableVolumes)))
    , m_list(new QComboBox(this))
    , m_refresh(new QPushButton(tr("Обновить устройство"), this))
    , m_eject(new QPushButton(tr("Извлечь"), this))
    , m_keepFree(new QSpinBox(this)) {
    setObjectName(QStringLiteral("DevicePicker"));
    // The row takes the width the folder fields have and never asks the window for more.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_list->setObjectName(QStringLiteral("DeviceList"));
    m_refresh->setObjectName(QStringLiteral("ButRefreshDevice"));
    m_eject->setObjectName(QStringLiteral("ButEject"));
    m_keepFree->setObjectName(QStringLiteral("DeviceKeepFree"));
    m_keepFree->setRange(0, 999999);
    //: Before the megabytes to leave free on the device.
    m_keepFree->setPrefix(tr("оставить "));
    m_keepFree->setSuffix(tr(" МБ"));
    m_keepFree->setToolTip(tr("Сколько мегабайт оставить свободными на устройстве, когда размер "
                              "списка берётся по свободному месту"));
    m_list->setToolTip(tr("Съёмные устройства: выбранное становится конечной папкой"));
    m_refresh->setToolTip(tr("Убрать файлы прошлых запусков и заполнить устройство новым "
                             "списком; файлы, записанные не программой, не трогаются"));
    m_eject->setToolTip(tr("Дописать данные, отключить и выключить устройство"));
    // A long label must not widen the window: the list shows what fits, its popup the rest.
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_list->setMinimumContentsLength(8);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setSpacing(4);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_keepFree);
    layout->addWidget(m_refresh);
    layout->addWidget(m_eject);
    connect(m_watcher.get(), &TVolumeWatcher::VolumesChanged, this, &TDevicePicker::ShowVolumes);
    // The list sends activated for a choice by the user, not for a row set by code. With
    // currentIndexChanged, the refilling in ShowVolumes would call Choose and announce a volume
    // nobody picked. Picking the same row again does send VolumeChosen again.
    connect(m_list, &QComboBox::activated, this, &TDevicePicker::Choose);
    connect(m_refresh, &QPushButton::clicked, this, &TDevicePicker::RefreshClicked);
    connect(m_eject, &QPushButton::clicked, this, &TDevicePicker::EjectClicked);
    connect(m_keepFree, &QSpinBox::valueChanged, this, &TDevicePicker::KeepFreeChanged);
    // Shows what the watcher holds already; otherwise the list would stay without lines until the
    // first VolumesChanged.
    ShowVolumes();
}

TDevicePicker::~TDevicePicker() = default;

void TDevicePicker::SetListerForTests(TVolumeWatcher::TLister lister) {
    ListerForTests() = std::move(lister);
}

// All four texts go into one arg call, which fills the places in a single pass: a label that
// itself holds "%3" is shown as it stands.
QString TDevicePicker::VolumeText(const TRemovableVolume &volume) {
    return tr("%1 (%2, свободно %3 из %4 ГБ)")
        .arg(volume.Label, volume.FileSystem, GBText(volume.FreeBytes), GBText(volume.SizeBytes));
}

std::optional<TRemovableVolume> TDevicePicker::Chosen() const {
    for (const TRemovableVolume &volume : m_watcher->Volumes()) {
        // Without the test for an empty m_chosen, a volume listed with no mount point would pass
        // for the chosen one.
        if (!m_chosen.isEmpty() && volume.MountPoint == m_chosen)
            return volume;
    }
    return std::nullopt;
}

// Row n stands for volumes[n - 1]: with two volumes, 2 chooses the second, while 3 or -1 clears
// the choice as row 0 does. Clearing sends no VolumeChosen.
void TDevicePicker::Choose(int at) {
    const std::vector<TRemovableVolume> &volumes = m_watcher->Volumes();
    // The first line stands for no device.
    if (at <= 0 || at > static_cast<int>(volumes.size())) {
        m_chosen.clear();
        m_list->setCurrentIndex(0);
        EnableButtons();
        return;
    }
    const TRemovableVolume &volume = volumes[static_cast<size_t>(at - 1)];
    m_chosen = volume.MountPoint;
    m_list->setCurrentIndex(at);
    EnableButtons();
    // Sent last, so that a slot which asks Chosen() or looks at the buttons finds the new volume
    // in place.
    Q_EMIT VolumeChosen(volume);
}

// Builds the list anew and finds the chosen volume by its mount point, as its row may move: chosen
// at row 1, it goes to row 2 when another device is listed before it. Nothing is emitted, even
// when the chosen device has gone. Since m_chosen is cleared then, the device is not chosen again
// by itself when it returns.
void TDevicePicker::ShowVolumes() {
    const std::vector<TRemovableVolume> &volumes = m_watcher->Volumes();
    m_list->clear();
    m_list->addItem(volumes.empty() ? tr("Нет съёмных устройств") : tr("Устройство…"));
    int chosenAt = 0;
    for (const TRemovableVolume &volume : volumes) {
        m_list->addItem(VolumeText(volume));
        // The line just added is the last one, so its row is at least 1; that leaves 0 free to
        // mean that the chosen volume was not found.
        if (volume.MountPoint == m_chosen)
            chosenAt = m_list->count() - 1;
    }
    // A device that went is chosen no longer.
    if (chosenAt == 0)
        m_chosen.clear();
    m_list->setCurrentIndex(chosenAt);
    m_list->setEnabled(!volumes.empty());
    EnableButtons();
}

int TDevicePicker::KeepFreeMB() const {
    return m_keepFree->value();
}

void TDevicePicker::SetKeepFreeMB(int megabytes) {
    m_keepFree->setValue(megabytes); // held within its range by the spin box
}

// Depends on m_chosen alone, so it has to run after each change of it, as Choose and ShowVolumes
// do.
void TDevicePicker::EnableButtons() {
    m_refresh->setEnabled(!m_chosen.isEmpty());
    m_eject->setEnabled(!m_chosen.isEmpty());
    m_keepFree->setEnabled(!m_chosen.isEmpty());
}
