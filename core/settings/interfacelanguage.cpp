// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/interfacelanguage.h"

#include "core/settings/profile.h"

#include <array>

namespace {

// Where the settings file keeps the language, and how it spells each.
const QString Section = QStringLiteral("Interface");
const QString Key = QStringLiteral("Language");

struct TLanguageName {
    TInterfaceLanguage Language;
    QString Name;
};
// Read in both directions: by name when loading, by language when saving. The names must stay
// lowercase, since the reader lowercases the file's text before comparing: " EN " is found as
// "en".
const std::array<TLanguageName, 3> LanguageNames = {{
    {TInterfaceLanguage::Russian, QStringLiteral("ru")},
    {TInterfaceLanguage::English, QStringLiteral("en")},
    {TInterfaceLanguage::System, QStringLiteral("system")},
}};

} // namespace

TInterfaceLanguage LanguageOfEnvironment() {
    QString locale;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(variable);
        // A variable set to an empty text counts as unset, so the next one is tried.
        if (!locale.isEmpty())
            break;
    }
    // With LANG alone set, "C.UTF-8" and "ru_RU.UTF-8" give Russian, "de_DE.UTF-8" English.
    if (locale.isEmpty() || locale == u"C" || locale.startsWith(QStringLiteral("C.")) ||
        locale == u"POSIX" || locale.startsWith(QStringLiteral("ru")))
        return TInterfaceLanguage::Russian;
    return TInterfaceLanguage::English;
}

TInterfaceLanguage ResolvedLanguage(TInterfaceLanguage language) {
    return language == TInterfaceLanguage::System ? LanguageOfEnvironment() : language;
}

TInterfaceLanguage ReadInterfaceLanguage(const TProfile &profile) {
    // A missing key gives an empty name, which matches no row and so ends in the default below.
    const QString name = profile.ReadString(Section, Key, QString()).trimmed().toLower();
    for (const TLanguageName &known : LanguageNames) {
        if (known.Name == name)
            return known.Language;
    }
    return TInterfaceLanguage::Russian;
}

void WriteInterfaceLanguage(TProfile &profile, TInterfaceLanguage language) {
    // Once the key exists, Russian has to be written too, or an earlier "en" would be read back.
    if (language == TInterfaceLanguage::Russian && !profile.HasKey(Section, Key))
        return;
    for (const TLanguageName &known : LanguageNames) {
        if (known.Language == language)
            profile.WriteString(Section, Key, known.Name);
    }
}
