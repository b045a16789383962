// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup.h"

#include "core/settings/storedsettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QList>
#include <QPointer>
#include <QStandardPaths>
#include <QTranslator>

#ifndef VEDALIR_APP_ID
#error "VEDALIR_APP_ID is set by the build"
#endif

namespace {
// Builds the application's id and per-user settings path, loads Qt's Russian texts and turns two
// command-line options into one settings path. The option names are shared constants, so
// registering and reading an option use the same text. A front end calls AddSettingsOptions before
// it parses, then gives the parser to SettingsFileFromOptions, where an empty result means either
// no choice or, with error filled, a usage error.
const QString SettingsOption = QStringLiteral("settings");
const QString UserSettingsOption = QStringLiteral("user-settings");
} // namespace

QString ApplicationId() {
    return QStringLiteral(VEDALIR_APP_ID);
}

namespace {

// Loads a translation and installs it, owned by the application; null when it is not found.
QTranslator *Installed(const QString &name, const QString &folder) {
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace

bool InstallInterfaceLanguage(TInterfaceLanguage language) {
    // The translators of an earlier call: a language chosen anew replaces them.
    static QList<QPointer<QTranslator>> installed;
    for (const QPointer<QTranslator> &translator : std::as_const(installed)) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    installed.clear();
    const bool english = ResolvedLanguage(language) == TInterfaceLanguage::English;
    const QString code = english ? QStringLiteral("en") : QStringLiteral("ru");
    bool complete = true;
    // Built into the program by the build (translations/); Russian is what the texts are.
    if (english) {
        QTranslator *own = Installed(QStringLiteral("vedalir_en"), QStringLiteral(":/i18n"));
        complete = own != nullptr;
        installed << own;
    }
    QTranslator *qt = Installed(QStringLiteral("qtbase_") + code,
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Qt's texts are English as written: their English translation may well be missing.
    complete = complete && (qt != nullptr || english);
    installed << qt;
    installed.removeAll(nullptr);
    return complete;
}

bool InstallCommandLineLanguage() {
    return InstallInterfaceLanguage(LanguageOfEnvironment());
}

QString UserSettingsFilePath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + u'/' + ApplicationId() + u'/' + SettingsFileName();
}

void AddSettingsOptions(QCommandLineParser &parser) {
    parser.addOption(QCommandLineOption(
        SettingsOption,
        TCommandLineText::tr("Файл настроек (по умолчанию data.ini в текущей папке)."),
        //: The placeholder for the option's value in the help.
        TCommandLineText::tr("FILE")));
    parser.addOption(QCommandLineOption(
        UserSettingsOption, TCommandLineText::tr("Файл настроек в папке настроек пользователя: %1.")
                                .arg(QStringLiteral("$XDG_CONFIG_HOME/") + ApplicationId() + u'/' +
                                     SettingsFileName())));
}

QString SettingsFileFromOptions(const QCommandLineParser &parser, QString &error) {
    // Cleared first, so that a caller reusing the string can tell "no option given" from a usage
    // error.
    error.clear();
    const bool named = parser.isSet(SettingsOption);
    const bool user = parser.isSet(UserSettingsOption);
    if (named && user) {
        error = TCommandLineText::tr("--settings и --user-settings нельзя указывать вместе");
        return {};
    }
    if (user)
        return UserSettingsFilePath();
    if (!named)
        return {};
    const QString file = parser.value(SettingsOption);
    // "--settings=" counts as set but names nothing; joined to the current folder it would give
    // the folder itself.
    if (file.isEmpty()) {
        error = TCommandLineText::tr("--settings: не указан файл");
        return {};
    }
    // From /home/u/music, "../x.ini" becomes /home/u/x.ini. The ".." is resolved in the text
    // alone, without following symbolic links.
    return QDir::cleanPath(QDir::current().absoluteFilePath(file));
}
