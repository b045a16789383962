// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tags/selectionsettings.h"

#include <QGroupBox>
#include <QList>

class QCheckBox;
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

    // The draw's tag options shown below the conditions (weights that are all 0 read as the
    // defaults); the songs once are not among them: the draw turns them on whenever it looks at
    // the tags.
    TTagDrawOptions DrawOptions() const;
    void SetDrawOptions(const TTagDrawOptions &options);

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
    QSpinBox *m_perArtist;
    QCheckBox *m_balanceByArtist;
    QCheckBox *m_preferRated;
    // The weights of the ratings, from 5 stars down to unrated.
    QList<QSpinBox *> m_ratingWeights;
    QCheckBox *m_albums;
};
