// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appicon.h"
#include "app/apptitle.h"
#include "app/main.h"
#include "core/settings/profile.h"
#include "core/settings/storedsettings.h"
#include "core/startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#ifndef VEDALIR_VERSION
#define VEDALIR_VERSION ""
#endif

namespace {

// Usage errors end the program with this status, as they do for the command-line front end.
constexpr int BadUsage = 2;

void NameApplication() {
    QCoreApplication::setApplicationName(AppTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral(VEDALIR_VERSION));
    // --help and the usage errors speak as the command-line program does; the window then
    // speaks the language of its settings file.
    InstallCommandLineLanguage();
}

// The language that the window's settings file chooses (the default one when the file is
// missing); settingsFile empty for "data.ini" in the current folder, as the window has it.
TInterfaceLanguage WindowLanguage(const QString &settingsFile) {
    const QString file =
        settingsFile.isEmpty() ? QDir::currentPath() + u'/' + SettingsFileName() : settingsFile;
    return ReadInterfaceLanguage(TProfile::FromFile(file));
}

// Reads the options: answers --help and --version and ends the program on a usage error.
// Returns the settings file that they name, empty for "data.ini" in the current folder.
QString ParseOptions() {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        TCommandLineText::tr("Случайный список файлов заданного размера: подборка и копирование."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    AddSettingsOptions(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "vedalir: %s\n", qPrintable(parser.errorText()));
        std::exit(BadUsage);
    }
    if (parser.isSet(help))
        parser.showHelp(EXIT_SUCCESS);
    if (parser.isSet(version))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "vedalir: %s\n",
                     qPrintable(TCommandLineText::tr("лишний аргумент: %1")
                                    .arg(parser.positionalArguments().constFirst())));
        std::exit(BadUsage);
    }
    QString error;
    const QString settingsFile = SettingsFileFromOptions(parser, error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "vedalir: %s\n", qPrintable(error));
        std::exit(BadUsage);
    }
    return settingsFile;
}

} // namespace

int main(int argc, char *argv[]) {
    // Without a display the toolkit would abort; say what to do instead (after the options,
    // so that --help and --version work anywhere).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        QCoreApplication app(argc, argv);
        NameApplication();
        ParseOptions();
        std::fprintf(stderr, "vedalir: %s\n",
                     qPrintable(TCommandLineText::tr(
                         "no display. Start it under a virtual display, for example:\n"
                         "    xvfb-run -a -s \"-screen 0 1280x800x24\" ./build/vedalir")));
        return EXIT_FAILURE;
    }

    QApplication app(argc, argv);
    NameApplication();
    QGuiApplication::setDesktopFileName(ApplicationId());
    QApplication::setWindowIcon(ApplicationIcon());
    const QString settingsFile = ParseOptions();
    InstallInterfaceLanguage(WindowLanguage(settingsFile));
    QCoreApplication::setApplicationName(AppTitle()); // in the window's language
    // The folder of a settings file named on the command line is made when missing (the
    // user's configuration folder on a first start from the menu); the file itself is
    // written when the window closes.
    if (!settingsFile.isEmpty())
        QDir().mkpath(QFileInfo(settingsFile).absolutePath());

    TForm1 form(settingsFile);
    form.show();
    return QApplication::exec();
}
