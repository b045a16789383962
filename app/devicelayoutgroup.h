// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/writing/devicelayout.h"

#include <QGroupBox>

class QComboBox;
class QSpinBox;
class QWidget;

// "На устройстве" on the settings page: the names of the copies and the limits of the player
// that reads them (0: no limit).
class TDeviceLayoutGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TDeviceLayoutGroup(QWidget *parent = nullptr);

    void SetSettings(const TDeviceLayoutSettings &settings);
    TDeviceLayoutSettings Settings() const;
    // Tab comes to the group's fields after before, and goes on from them to after.
    void PlaceInTabOrder(QWidget *before, QWidget *after);

private:
    QComboBox *m_names;
    QSpinBox *m_filesPerFolder;
    QSpinBox *m_folders;
    QSpinBox *m_nameLength;
};

// The group of a window, or nothing when it has none.
TDeviceLayoutGroup *DeviceLayoutGroupOf(const QWidget &window);
