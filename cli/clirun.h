// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/clioptions.h"

#include <QString>

#include <cstdio>

// The exit statuses of the command-line front end.
enum TCliExitStatus {
    ExitDone = 0,     // every listed file was copied, or left alone as its target existed
    ExitFailed = 1,   // a copy, the playlist or the final flush failed
    ExitBadInput = 2, // bad usage or bad input; nothing was written
    // Nothing was written for want of room: no file fits in the destination's free space, or
    // the list does not fit there and --write-what-fits was not given.
    ExitNoRoom = 3,
    ExitInterrupted = 128, // plus the signal's number: 130 after SIGINT, 143 after SIGTERM
};

// Where the front end writes: the drawn list of a dry run goes to out, everything else
// (progress, the seed, the closing report, errors) to err.
struct TCliStreams {
    std::FILE *Out = stdout;
    std::FILE *Err = stderr;
    // Whether err is a terminal, so that a progress line may be rewritten in place.
    bool ErrIsTerminal = false;
};

// Scans, draws and copies or writes the playlist as the options and the settings file say,
// the same way the window does. programDir: the folder the program was started in, where the
// settings file and the default folders are looked for. Returns the exit status.
int RunCli(const TCliOptions &options, const QString &programDir, const TCliStreams &streams);
