// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/selectiongroup.h"

#include "core/tags/tagrecord.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <array>

namespace {

// The lower bound of 0 matters beyond the range itself: a spin box shows its special text only at
// its minimum, so raising the minimum would attach the text to another number. Values set later
// are clamped to 0..highest, so 12000 given to a field with highest 9999 becomes 9999.
QSpinBox *NumberField(QWidget *parent, const QString &name, int highest, const QString &tip) {
    auto *field = new QSpinBox(parent);
    field->setObjectName(name);
    field->setRange(0, highest);
    // 0 sets no condition, and says so.
    field->setSpecialValueText(TSelectionGroup::tr("любой"));
    field->setToolTip(tip);
    return field;
}

} // namespace

// Builds in a fixed order: the fields, their default values, the layout, and the connections last,
// so that filling in the defaults raises no Changed. The fields are children of the group box,
// which deletes them.
TSelectionGroup::TSelectionGroup(QWidget *parent)
    : QGroupBox(tr("Отбор"), parent) {
    setObjectName(QStringLiteral("GroupBoxSelection"));
    setToolTip(tr("Создание списка берёт только файлы, чьи теги проходят все условия"));

    m_genreContains = new QLineEdit(this);
    m_genreContains->setObjectName(QStringLiteral("GenreContains"));
    m_genreNotContains = new QLineEdit(this);
    m_genreNotContains->setObjectName(QStringLiteral("GenreNotContains"));
    m_yearFrom = NumberField(this, QStringLiteral("YearFrom"), 9999, tr("Год не раньше"));
    m_yearTo = NumberField(this, QStringLiteral("YearTo"), 9999, tr("Год не позже"));
    m_minLength = NumberField(this, QStringLiteral("MinLength"), 99999,
                              tr("Файлы короче стольких секунд не берутся"));
    m_minRating = NumberField(this, QStringLiteral("MinRating"), MaxRatingStars,
                              tr("Файлы с меньшей оценкой (в звёздах) не берутся"));

    m_perArtist = NumberField(this, QStringLiteral("PerArtist"), 99999,
                              tr("Не больше стольких файлов одного исполнителя в списке"));
    m_balanceByArtist = new QCheckBox(tr("«Поровну» по исполнителям"), this);
    m_balanceByArtist->setObjectName(QStringLiteral("CheckBalanceByArtist"));
    m_balanceByArtist->setToolTip(tr("С «Поровну» каждый исполнитель, а не каждая папка, "
                                     "получает одинаковый шанс попасть в список"));
    m_preferRated = new QCheckBox(tr("Чаще брать высоко оценённые"), this);
    m_preferRated->setObjectName(QStringLiteral("CheckPreferRated"));
    m_preferRated->setToolTip(tr("Файлы с высокой оценкой попадают в список чаще, по весам "
                                 "оценок: с весами 20 и 10 файл с 5 звёздами — в два раза "
                                 "чаще, чем файл без оценки"));
    // Counting down puts the weight for a number of stars at index MaxRatingStars - stars: with a
    // maximum of 5, 5 stars lie at index 0 and unrated files at index 5. The layout loop,
    // DrawOptions and SetDrawOptions rely on this order.
    for (int stars = MaxRatingStars; stars >= 0; --stars) {
        auto *weight = new QSpinBox(this);
        weight->setObjectName(QStringLiteral("RatingWeight%1").arg(stars));
        weight->setRange(0, MaxRatingWeight);
        weight->setToolTip(stars > 0 ? tr("Вес оценки %1 (в звёздах)").arg(stars)
                                     : tr("Вес файлов без оценки"));
        m_ratingWeights << weight;
    }
    m_albums = new QCheckBox(tr("Целыми альбомами"), this);
    m_albums->setObjectName(QStringLiteral("CheckAlbums"));
    m_albums->setToolTip(tr("Создание списка берёт альбомы целиком, в порядке дорожек (альбом — "
                            "исполнитель альбома и альбом из тегов, без них — папка); с "
                            "«Добирать» оставшееся место заполняется отдельными песнями"));
    // Writes to the weights and the albums box too, so it has to come after the last of them is
    // created.
    SetDrawOptions(TTagDrawOptions());

    auto *years = new QHBoxLayout;
    years->addWidget(m_yearFrom);
    years->addWidget(new QLabel(tr("по"), this));
    years->addWidget(m_yearTo);
    years->addStretch();

    auto *form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("GroupBoxSelectionLayout"));
    form->addRow(tr("Жанр содержит:"), m_genreContains);
    form->addRow(tr("Жанр не содержит:"), m_genreNotContains);
    form->addRow(tr("Год с:"), years);
    form->addRow(tr("Длительность не меньше, с:"), m_minLength);
    form->addRow(tr("Оценка не меньше:"), m_minRating);
    form->addRow(tr("От исполнителя не больше:"), m_perArtist);
    form->addRow(m_balanceByArtist);
    form->addRow(m_preferRated);
    // Three weights a line, each after its stars, so that the page stays narrow.
    auto *weights = new QGridLayout;
    // Each weight takes two grid columns, the label and then its field. With a maximum of 5, at =
    // 4 is the weight for 1 star: row 4 / 3 = 1, label in column 4 % 3 * 2 = 2, field in column 3.
    for (int at = 0; at < m_ratingWeights.size(); ++at) {
        const int stars = MaxRatingStars - at;
        auto *label = new QLabel(tr("%1★").arg(stars), this);
        label->setBuddy(m_ratingWeights[at]);
        label->setToolTip(m_ratingWeights[at]->toolTip());
        weights->addWidget(label, at / 3, at % 3 * 2);
        weights->addWidget(m_ratingWeights[at], at / 3, at % 3 * 2 + 1);
    }
    // Three pairs fill columns 0 to 5; the empty column 6 takes the spare width and keeps the
    // pairs together at the left.
    weights->setColumnStretch(6, 1);
    form->addRow(tr("Веса оценок:"), weights);
    form->addRow(m_albums);
    // Disabling only greys the weights out: they keep their values, and DrawOptions still reads
    // them while the preference is off.
    const auto weightsUsable = [this] {
        for (QSpinBox *weight : m_ratingWeights)
            weight->setEnabled(m_preferRated->isChecked());
    };
    connect(m_preferRated, &QCheckBox::toggled, this, weightsUsable);
    // toggled comes only when the state changes, so the initial state has to be applied by hand.
    weightsUsable();

    // textChanged also fires when code sets the text, which is why SetFilter blocks the fields.
    // Only the six condition fields lead to Changed; the draw options below them do not.
    for (QLineEdit *edit : {m_genreContains, m_genreNotContains})
        connect(edit, &QLineEdit::textChanged, this, &TSelectionGroup::Changed);
    for (QSpinBox *field : {m_yearFrom, m_yearTo, m_minLength, m_minRating})
        connect(field, &QSpinBox::valueChanged, this, &TSelectionGroup::Changed);
}

// The order repeats the rows of the form by hand, so a field added to or moved in the layout needs
// the same change here.
QList<QWidget *> TSelectionGroup::Fields() const {
    QList<QWidget *> fields{m_genreContains, m_genreNotContains, m_yearFrom,
                            m_yearTo,        m_minLength,        m_minRating,
                            m_perArtist,     m_balanceByArtist,  m_preferRated};
    for (QSpinBox *weight : m_ratingWeights)
        fields << weight;
    fields << m_albums;
    return fields;
}

TTagDrawOptions TSelectionGroup::DrawOptions() const {
    TTagDrawOptions options;
    options.PerArtist = m_perArtist->value();
    options.BalanceByArtist = m_balanceByArtist->isChecked();
    options.PreferRated = m_preferRated->isChecked();
    // Indexed by stars, 0 to 5, the reverse of m_ratingWeights. The six places are enough only
    // while MaxRatingStars is at most 5.
    std::array<int, 6> weights{};
    for (int stars = 0; stars <= MaxRatingStars; ++stars)
        weights[static_cast<size_t>(stars)] = m_ratingWeights[MaxRatingStars - stars]->value();
    // Weights that are all 0 prefer nothing: the defaults stand in for them.
    if (std::any_of(weights.begin(), weights.end(), [](int weight) { return weight > 0; }))
        options.RatingWeights = weights;
    options.Albums = m_albums->isChecked();
    return options;
}

// Emits no Changed, as these fields are not connected to it. The spin boxes clamp what they are
// given, so DrawOptions may return other numbers than were set here.
void TSelectionGroup::SetDrawOptions(const TTagDrawOptions &options) {
    m_perArtist->setValue(options.PerArtist);
    m_balanceByArtist->setChecked(options.BalanceByArtist);
    m_preferRated->setChecked(options.PreferRated);
    for (int stars = 0; stars <= MaxRatingStars; ++stars)
        m_ratingWeights[MaxRatingStars - stars]->setValue(
            options.RatingWeights[static_cast<size_t>(stars)]);
    m_albums->setChecked(options.Albums);
}

// The genre texts are trimmed, so a field holding only spaces gives the same filter as an empty
// one.
TTagFilter TSelectionGroup::Filter() const {
    TTagFilter filter;
    filter.GenreContains = m_genreContains->text().trimmed();
    filter.GenreNotContains = m_genreNotContains->text().trimmed();
    filter.YearFrom = m_yearFrom->value();
    filter.YearTo = m_yearTo->value();
    filter.MinLengthSeconds = m_minLength->value();
    filter.MinRating = m_minRating->value();
    return filter;
}

void TSelectionGroup::SetFilter(const TTagFilter &filter) {
    // The comparison uses the trimmed texts: with "rock " typed and "rock" passed in, nothing is
    // rewritten and the user's text and cursor stay as they are.
    if (filter == Filter())
        return;
    {
        // Without the blockers each setter could raise its own Changed with the filter half
        // replaced: going from 1990–1995 to 2000–2010, a listener would first read 2000–1995.
        const QSignalBlocker blockers[] = {
            QSignalBlocker(m_genreContains), QSignalBlocker(m_genreNotContains),
            QSignalBlocker(m_yearFrom),      QSignalBlocker(m_yearTo),
            QSignalBlocker(m_minLength),     QSignalBlocker(m_minRating)};
        m_genreContains->setText(filter.GenreContains);
        m_genreNotContains->setText(filter.GenreNotContains);
        m_yearFrom->setValue(filter.YearFrom);
        m_yearTo->setValue(filter.YearTo);
        m_minLength->setValue(filter.MinLengthSeconds);
        m_minRating->setValue(filter.MinRating);
    }
    // Sent once, after the inner block has released the fields, so a handler that calls Filter()
    // reads the complete new conditions.
    Q_EMIT Changed();
}
