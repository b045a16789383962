// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tags/selectionsettings.h"

#include <QGroupBox>
#include <QList>

class QLineEdit;
class QSpinBox;

// "Отбор" on the settings page: the conditions on the tags of the files that the draw takes.
// A number field at 0 sets no condition.
class TSelectionGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TSelectionGroup(QWidget *parent = nullptr);

    // The fields in reading order, for the window's tab order.
    QList<QWidget *> Fields() const;

    TTagFilter Filter() const;
    // Shows a filter; Changed follows only when it differs from the one shown.
    void SetFilter(const TTagFilter &filter);

Q_SIGNALS:
    // A condition changed, by the user or by SetFilter.
    void Changed();

private:
    QLineEdit *m_genreContains;
    QLineEdit *m_genreNotContains;
    QSpinBox *m_yearFrom;
    QSpinBox *m_yearTo;
    QSpinBox *m_minLength;
    QSpinBox *m_minRating;
};
