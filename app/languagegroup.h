// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings/interfacelanguage.h"

#include <QGroupBox>

class QComboBox;

// "Язык интерфейса" on the settings page. The choice is kept in the settings file and taken
// at the next start: the window is not built anew while it runs.
class TLanguageGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TLanguageGroup(QWidget *parent = nullptr);

    void SetLanguage(TInterfaceLanguage language);
    TInterfaceLanguage Language() const;
    // The field, for the window's tab order.
    QWidget *Field() const;

private:
    QComboBox *m_language;
};

// The group of a window, or nothing when it has none.
TLanguageGroup *LanguageGroupOf(const QWidget &window);
