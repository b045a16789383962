// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings/interfacelanguage.h"

#include <QCoreApplication>
#include <QString>

class QCommandLineParser;

// What both front ends do at start, on Qt Core alone: the application's identity, the
// language of the texts and the choice of the settings file.

// The texts of both front ends' command lines (the options' help, the usage errors), in one
// context for a translator.
class TCommandLineText {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// The reverse-domain id of the application: the name of its desktop entry, its icon, its
// metainfo and its folder in the user's configuration folder.
QString ApplicationId();

// Installs the translations of the texts into language (System resolved through the
// environment), in place of those installed before: the program's own texts, which are
// written in Russian, and Qt's (standard buttons, file dialogs, command-line messages). False
// when one is not found; its texts then stay as they are written.
bool InstallInterfaceLanguage(TInterfaceLanguage language);

// The language of both command lines' own texts (--help, usage errors, a run's messages):
// the environment's (LanguageOfEnvironment).
bool InstallCommandLineLanguage();

// The settings file in the user's configuration folder:
// $XDG_CONFIG_HOME/<application id>/data.ini (~/.config when the variable is not set).
QString UserSettingsFilePath();

// The options that choose the settings file, the same for the window and the command-line
// front end: "--settings FILE" and "--user-settings".
void AddSettingsOptions(QCommandLineParser &parser);

// The settings file that the parsed options name, as an absolute path (a relative FILE is
// taken from the current folder); empty when neither option is given, and the front end
// keeps its own rule. Both options together are a usage error, told in error.
QString SettingsFileFromOptions(const QCommandLineParser &parser, QString &error);
