// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertsettings.h"

#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

// "Перекодирование" on the settings page: the target format and its quality, which files are
// converted, the formats the device plays and the size of the cache of converted files.
class TConversionGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TConversionGroup(QWidget *parent = nullptr);

    void SetSettings(const TConvertSettings &settings);
    TConvertSettings Settings() const;
    // Tab comes to the group's fields after before, and goes on from them to after.
    void PlaceInTabOrder(QWidget *before, QWidget *after);
    // The field that Tab leaves the group from.
    QWidget *LastField() const;

private:
    void ShowWhatApplies();

    QComboBox *m_format;
    QSpinBox *m_quality;
    QComboBox *m_when;
    QSpinBox *m_above;
    QLineEdit *m_devicePlays;
    QSpinBox *m_cacheLimit;
    // What the fields do not show (the quality of the formats not chosen) comes back unchanged.
    TConvertSettings m_shown;
};

// The group of a window, or nothing when it has none.
TConversionGroup *ConversionGroupOf(const QWidget &window);
