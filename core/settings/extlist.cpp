// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/extlist.h"

#include "core/lists/stringgrid.h"

bool ExtListSelectCell(TStringGrid &list, int column, int row) {
    if (list.Cell(column, row) != ExtListAddRow())
        return true;
    // Every row moves one place down, so the add row stays last and row 0 is empty.
    list.InsertRow(list.FixedRows());
    return false;
}

void ResetExtList(TStringGrid &list) {
    list.SetRowCount(2);
    list.ClearCells();
    list.SetCell(0, 0, QStringLiteral(".mp3"));
    list.SetCell(0, 1, ExtListAddRow());
}
