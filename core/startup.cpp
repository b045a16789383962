// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup.h"

#include "core/settings/storedsettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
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

bool InstallQtTranslations(QCoreApplication &app) {
    // The translator has to stay alive while it is installed, so the application owns it as its
    // parent.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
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
