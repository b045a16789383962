// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The closing words of a playlist run, the same in the window and on the command line:
// "Готово" (or first what was left out, when a path could not go into the playlist) and then
// where the playlist went and how many files it holds.
QString PlaylistClosingMessage(const QString &fileName, int files, const QString &notWrittenNote);
