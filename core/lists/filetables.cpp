// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/filetables.h"

#include "core/lists/formatmb.h"
#include "core/lists/stringgrid.h"
#include "core/lists/workingstate.h"
#include "core/settings/extlist.h"

#include <QString>

#include <algorithm>

// Keeps the grid texts of the two file tables and the totals in the working state in step. A row
// is deleted in two calls: RemoveCurrentRow takes it out of the grid and hands back its size text,
// then TakeRemovedRowOff uses that text to lower the totals and renumber the rows. A scan without
// files is shown as a placeholder row that counts in FileCount, so the counting functions have to
// recognise it and take it off.
void WriteFileTableHeader(TStringGrid &grid) {
    grid.SetCell(ColNumber, 0, QStringLiteral("№"));
    grid.SetCell(ColName, 0, QStringLiteral("Имя"));
    grid.SetCell(ColSize, 0, QStringLiteral("Размер, Мб"));
}

static void ClearFileTable(TStringGrid &grid) {
    grid.SetRowCount(2);
    grid.ClearCells();
    // Written last, so that the header texts stand whatever the clearing emptied.
    WriteFileTableHeader(grid);
}

void ClearFullList(TStringGrid &fileGrid, TWorkingState &state) {
    state.FileCount = 0;
    state.FullListMB = 0.0;
    ClearFileTable(fileGrid);
}

void ClearCopyList(TStringGrid &copyGrid, TWorkingState &state) {
    state.CopyListMB = 0.0;
    ClearFileTable(copyGrid);
}

namespace {
const QString NoFilesFoundText = QStringLiteral("Файлов не найдено");
}

void ShowNoFilesFound(TStringGrid &fileGrid, TWorkingState &state) {
    state.FileCount = 1;
    fileGrid.SetCell(ColName, 1, NoFilesFoundText);
    fileGrid.SetCell(ColSize, 1, QStringLiteral("0"));
}

bool IsPlaceholderRow(const TStringGrid &fileGrid, int row) {
    // The number is tested too: a numbered row with this same text is an ordinary file row.
    return fileGrid.Cell(ColNumber, row).isEmpty() &&
           fileGrid.Cell(ColName, row) == NoFilesFoundText;
}

int ListedFileCount(const TStringGrid &grid) {
    int count = 0;
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (!grid.Cell(ColName, row).isEmpty() && !IsPlaceholderRow(grid, row))
            ++count;
    }
    return count;
}

int FullListFileCount(const TStringGrid &fileGrid, const TWorkingState &state) {
    // With any other count the grid isn't looked at; a single real file passes through as 1
    // because its row has a number.
    if (state.FileCount == 1 && IsPlaceholderRow(fileGrid, 1))
        return 0;
    return state.FileCount;
}

void RenumberRows(TStringGrid &grid) {
    for (int row = 1; row < grid.RowCount(); ++row)
        grid.SetCell(ColNumber, row, QString::number(row));
}

TRowTable RowTableOf(const QString &controlName) {
    if (controlName == QStringLiteral("FileGrid"))
        return TRowTable::FullList;
    if (controlName == QStringLiteral("CopyGrid"))
        return TRowTable::CopyList;
    return TRowTable::Other;
}

std::optional<TRemovedRow> RemoveCurrentRow(TStringGrid &grid, TRowTable table, int column,
                                            int row) {
    // A file table keeps its header and one row, the extension list one entry and its add row.
    if (grid.RowCount() <= 2)
        return std::nullopt;
    if (row < grid.FixedRows() || row >= grid.RowCount())
        return std::nullopt;
    // Only the cell in the current column is compared, so the caller must pass the column the grid
    // is really on.
    if (grid.Cell(column, row) == ExtListAddRow())
        return std::nullopt;

    TRemovedRow removed;
    removed.Row = row;
    // Has to be read before DeleteRow, after which this row number belongs to the row that moved
    // up.
    if (table != TRowTable::Other)
        removed.SizeText = grid.Cell(ColSize, row);
    grid.DeleteRow(row);
    // With rows 0 to 4, removing row 4 leaves a row count of 4 and makes row 3 current; removing
    // row 2 keeps 2.
    removed.CurrentRow = std::min(row, grid.RowCount() - 1);
    return removed;
}

double TakeRemovedRowOff(TStringGrid &grid, TRowTable table, const TRemovedRow &removed,
                         TWorkingState &state) {
    switch (table) {
    case TRowTable::FullList:
        // The count goes down before the size text is parsed, so when ParseMB throws, the count is
        // already lowered while the total and the row numbers are unchanged.
        --state.FileCount;
        state.FullListMB -= ParseMB(removed.SizeText);
        RenumberRowsFrom(grid, removed.Row);
        return state.FullListMB;
    case TRowTable::CopyList:
        state.CopyListMB -= ParseMB(removed.SizeText);
        RenumberRowsFrom(grid, removed.Row);
        return state.CopyListMB;
    case TRowTable::Other:
        break;
    }
    return 0.0;
}

void RenumberRowsFrom(TStringGrid &grid, int removedRow) {
    // The rows above the removed one kept their places. Only a deletion whose size text did
    // not parse leaves numbers behind, and then every row from that one down is off: such a
    // run ends right above the removed row, and the rows above the run are in order.
    int first = std::clamp(removedRow, 1, std::max(1, grid.RowCount()));
    // Say a failed deletion left the numbers 1, 3, 4, 5 and row 3 is then removed, leaving 1, 3,
    // 5. Row 2 reads "3", so the start moves from 3 to 2; row 1 reads "1" and ends the search.
    while (first > 1 && grid.Cell(ColNumber, first - 1) != QString::number(first - 1))
        --first;
    // When the last row was removed, the start equals the row count and nothing is written, unless
    // the search above moved it back.
    for (int row = first; row < grid.RowCount(); ++row)
        grid.SetCell(ColNumber, row, QString::number(row));
}
