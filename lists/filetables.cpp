/*
 * Resets the two file tables along with their totals in TWorkingState, and renumbers rows; row 0
 * is the header, so data starts at row 1.
 */
#include "lists/filetables.h"

#include "app/workingstate.h"
#include "lists/stringgrid.h"

#include <QString>

void WriteFileTableHeader(TStringGrid &grid) {
    grid.SetCell(0, 0, QStringLiteral("№"));
    grid.SetCell(1, 0, QStringLiteral("Имя"));
    grid.SetCell(2, 0, QStringLiteral("Размер, Мб"));
}

static void ClearFileTable(TStringGrid &grid) {
    grid.SetRowCount(2);
    grid.ClearCells();
    WriteFileTableHeader(grid);
}

void ClearFullList(TStringGrid &fileGrid, TWorkingState &state) {
    // AppendScanRow derives its row from this count, so from 0 the next file fills the empty row
    // 1.
    state.FileCount = 0;
    state.FullListMB = 0.0;
    ClearFileTable(fileGrid);
}

void ClearCopyList(TStringGrid &copyGrid, TWorkingState &state) {
    state.CopyListMB = 0.0;
    ClearFileTable(copyGrid);
}

void RenumberRows(TStringGrid &grid) {
    // A RowCount of 4 numbers rows 1 to 3.
    for (int row = 1; row < grid.RowCount(); ++row)
        grid.SetCell(0, row, QString::number(row));
}
