// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/devices/volumes.h"
#include "core/devices/volumewatcher.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;
class QSpinBox;

// The removable volumes beside the destination folder's field: a list that follows devices
// being plugged in and removed, the room to leave free on the one chosen, "Обновить устройство"
// and "Извлечь".
class TDevicePicker : public QWidget {
    Q_OBJECT

public:
    explicit TDevicePicker(QWidget *parent = nullptr);
    ~TDevicePicker() override;

    // The volume chosen now, as the last listing had it.
    std::optional<TRemovableVolume> Chosen() const;
    // Chooses the volume at a place of the list (from 0), as the user does.
    void Choose(int at);
    const TVolumeWatcher &Watcher() const { return *m_watcher; }
    // Lists the volumes again, as after a device was plugged in or removed.
    void ListAgain() { m_watcher->Refresh(); }
    // The megabytes that a run leaves free on the device when it fills its free space.
    int KeepFreeMB() const;
    void SetKeepFreeMB(int megabytes);

    // For tests: the volumes that pickers made from now on list; empty: the system's.
    static void SetListerForTests(TVolumeWatcher::TLister lister);

    // A volume's line in the list: its label, its file system, its free space and size.
    static QString VolumeText(const TRemovableVolume &volume);

Q_SIGNALS:
    void VolumeChosen(const TRemovableVolume &volume);
    void RefreshClicked();
    void EjectClicked();
    void KeepFreeChanged();

private:
    void ShowVolumes();
    void EnableButtons();

    std::unique_ptr<TVolumeWatcher> m_watcher;
    QComboBox *m_list;
    QPushButton *m_refresh;
    QPushButton *m_eject;
    QSpinBox *m_keepFree;
    // The volume chosen, by its mount point: it stays chosen while it stays mounted.
    QString m_chosen;
};
