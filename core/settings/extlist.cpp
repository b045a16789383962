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
    const QStringList rows = DefaultExtListRows();
    list.SetRowCount(static_cast<int>(rows.size()));
    list.ClearCells();
    for (qsizetype row = 0; row < rows.size(); ++row)
        list.SetCell(0, static_cast<int>(row), rows[row]);
}
