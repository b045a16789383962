// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class TStringGrid;

// The extension list's last row: not an extension but the means of adding one.
inline QString ExtListAddRow() {
    return QStringLiteral("<...>");
}

// A move of the current cell onto the given cell of the extension list. Returns whether the
// move may go ahead; moving onto the add row is refused, and an empty row is put at the top
// instead, for the caller to make current.
bool ExtListSelectCell(TStringGrid &list, int column, int row);

// The rows of the default list: ".mp3", then the add row.
inline QStringList DefaultExtListRows() {
    return {QStringLiteral(".mp3"), ExtListAddRow()};
}
// Puts the default list into the table.
void ResetExtList(TStringGrid &list);
