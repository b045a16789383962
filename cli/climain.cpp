// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line front end: the window's scan, draw and copy or playlist, from options and
// the settings file.
#include "cli/clioptions.h"
#include "cli/clirun.h"
#include "core/platform/console.h"
#include "core/startup.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vedalir-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEDALIR_VERSION));
    // Like the other programs of a terminal, it speaks the language of the environment.
    InstallCommandLineLanguage();
    CatchStopSignals();

    const TCliCommand command = ParseCliArguments(QCoreApplication::arguments());
    switch (command.Kind) {
    case TCliCommand::Help:
        std::fputs(command.Text.toLocal8Bit().constData(), stdout);
        return ExitDone;
    case TCliCommand::Version:
        std::printf("vedalir-cli %s\n", VEDALIR_VERSION);
        return ExitDone;
    case TCliCommand::Invalid:
        std::fprintf(stderr, "vedalir-cli: %s\n%s\n", command.Text.toLocal8Bit().constData(),
                     //: %1 is the command that shows the help.
                     TCommandLineText::tr("Подробнее: %1")
                         .arg(QStringLiteral("vedalir-cli --help"))
                         .toLocal8Bit()
                         .constData());
        return ExitBadInput;
    case TCliCommand::Run:
        break;
    }
    TCliStreams streams;
    streams.ErrIsTerminal = IsTerminal(stderr);
    return RunCli(command.Options, QDir::currentPath(), streams);
}
