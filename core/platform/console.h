// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

// What a command-line front end needs of its terminal and of the signals that stop it.

// Catches SIGINT and SIGTERM from now on: instead of ending the process at once, each only
// marks that a stop was asked for, so that the work in hand can stop cleanly.
void CatchStopSignals();

// The signal that asked for a stop (SIGINT or SIGTERM, the first one to come), or 0.
int StopSignal();

// Whether the stream writes to a terminal.
bool IsTerminal(std::FILE *stream);

// The width of the terminal the stream writes to, in columns; 0 when unknown.
int TerminalColumns(std::FILE *stream);
