// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertsettings.h"
#include "core/lists/filelist.h"

#include <QGroupBox>

#include <memory>
#include <optional>

struct TConvertRoom;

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
    // The room of the draw that made the copy list, which a converting copy keeps to with the
    // real sizes of the converted files; none after a draw without conversion.
    void KeepDrawRoom(std::shared_ptr<const TConvertRoom> room) { m_drawRoom = std::move(room); }
    // The options of a copy run: the settings shown, and the room of the last draw.
    TConvertOptions RunOptions() const;
    // What a list of the last draw's files comes to once converted (each file the rule converts
    // by its estimate); nothing when that draw converted nothing or the list is of another scan.
    std::optional<qint64> ConvertedBytesOf(const TFileList &list) const;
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
    std::shared_ptr<const TConvertRoom> m_drawRoom;
};

// The group of a window, or nothing when it has none.
TConversionGroup *ConversionGroupOf(const QWidget &window);
