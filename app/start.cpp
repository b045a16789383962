// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appicon.h"
#include "app/apptitle.h"
#include "app/main.h"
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

void NameApplication(QCoreApplication &app) {
    QCoreApplication::setApplicationName(AppTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral(VEDALIR_VERSION));
    InstallQtTranslations(app);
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
        NameApplication(app);
        ParseOptions();
        std::fprintf(stderr, "vedalir: %s\n",
                     qPrintable(TCommandLineText::tr(
                         "no display. Start it under a virtual display, for example:\n"
                         "    xvfb-run -a -s \"-screen 0 1280x800x24\" ./build/vedalir")));
        return EXIT_FAILURE;
    }

    QApplication app(argc, argv);
    NameApplication(app);
    QGuiApplication::setDesktopFileName(ApplicationId());
    QApplication::setWindowIcon(ApplicationIcon());
    const QString settingsFile = ParseOptions();
    // The folder of a settings file named on the command line is made when missing (the
    // user's configuration folder on a first start from the menu); the file itself is
    // written when the window closes.
    if (!settingsFile.isEmpty())
        QDir().mkpath(QFileInfo(settingsFile).absolutePath());

    TForm1 form(settingsFile);
    form.show();
    return QApplication::exec();
}
