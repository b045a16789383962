// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/languagegroup.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The rows of the list, in its order.
constexpr TInterfaceLanguage LanguageRows[] = {
    TInterfaceLanguage::Russian, TInterfaceLanguage::English, TInterfaceLanguage::System};

} // namespace

// The texts go into the box in the order of LanguageRows, because SetLanguage and Language match a
// row to a language by position alone. Reordering one without the other would pair a text with the
// wrong language.
TLanguageGroup::TLanguageGroup(QWidget *parent)
    : QGroupBox(tr("Язык интерфейса"), parent)
    , m_language(new QComboBox(this)) {
    // LanguageGroupOf searches by this very name, so the two strings must change together.
    setObjectName(QStringLiteral("GroupBoxLanguage"));
    m_language->setObjectName(QStringLiteral("ComboLanguage"));
    // Each language is named in itself, so that whoever reads it finds their own.
    m_language->addItems(
        {QStringLiteral("Русский"), QStringLiteral("English"), tr("Как в системе")});
    m_language->setToolTip(tr("Язык надписей и сообщений программы. «Как в системе» — "
                              "русский или английский по языку системы"));
    auto *note = new QLabel(tr("Вступает в силу при следующем запуске."), this);
    note->setObjectName(QStringLiteral("LabelLanguageNote"));
    note->setWordWrap(true);
    note->setEnabled(false); // a note, drawn dimmed
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_language);
    layout->addWidget(note);
}

// A language without a row in LanguageRows leaves the choice as it was; English, for example,
// selects row 1.
void TLanguageGroup::SetLanguage(TInterfaceLanguage language) {
    for (int row = 0; row < int(std::size(LanguageRows)); ++row) {
        if (LanguageRows[row] == language)
            m_language->setCurrentIndex(row);
    }
}

QWidget *TLanguageGroup::Field() const {
    return m_language;
}

TInterfaceLanguage TLanguageGroup::Language() const {
    const int row = m_language->currentIndex();
    // The row is -1 while nothing is selected; that, like a row past the table, reads as Russian.
    return row >= 0 && row < int(std::size(LanguageRows)) ? LanguageRows[row]
                                                          : TInterfaceLanguage::Russian;
}

TLanguageGroup *LanguageGroupOf(const QWidget &window) {
    // The search covers nested children too, so the group is found however deep in the window's
    // layouts it sits.
    return window.findChild<TLanguageGroup *>(QStringLiteral("GroupBoxLanguage"));
}
