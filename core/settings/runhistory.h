// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The files that the runs of "Записать!" wrote: for each completed run, the full source paths
// of the files it copied or put into a playlist. Oldest run first.
using TRunHistory = std::vector<QStringList>;

// The history keeps no more runs than this; older ones drop off the front.
constexpr int MaxHistoryRuns = 99;

// Where the history of a settings file lives: a file of its own beside it. The window and the
// command line both ask this, so that they share one history.
QString RunHistoryFilePath(const QString &settingsFile);

// The history file's text (UTF-8, lines ended by LF):
//   vedalir-history 1
//   run <number of paths>
//   <path>
//   ...
// one "run" line and its paths for each run, oldest first. In a path, "\" is written "\\",
// a line feed "\n", a carriage return "\r", and a UTF-16 unit that is no part of a valid
// pair "\uXXXX" (four hexadecimal digits), so that every path reads back exactly.
QByteArray RunHistoryToBytes(const TRunHistory &history);
// Nothing when the text is not such a history (a wrong first line, a count that does not
// match, a bad escape, text that is not UTF-8, anything after the last run).
std::optional<TRunHistory> RunHistoryFromBytes(const QByteArray &content);

// The history in a file; a file that is missing, unreadable or damaged reads as empty.
TRunHistory ReadRunHistory(const QString &fileName);

// Adds a run of the given paths (blank ones and repeats left out) at the end of the history
// in the file, keeping the last MaxHistoryRuns runs; a run of no path is not recorded. A
// damaged history is replaced. The file is replaced in one step: on failure it stays as it
// was and EWriteError "Unable to write to <file>" is thrown, also when a file that is there
// cannot be read (writing over it would lose it).
void RecordRun(const QString &fileName, const QStringList &written);
