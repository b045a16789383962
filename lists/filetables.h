#pragma once

class TStringGrid;
struct TWorkingState;

// The header texts and cleared state of the two file tables (full list and copy list).
void WriteFileTableHeader(TStringGrid &grid);

// Resets the full list: header, one empty row, FileCount and FullListMB 0.
void ClearFullList(TStringGrid &fileGrid, TWorkingState &state);
// Resets the copy list: header, one empty row, CopyListMB 0.
void ClearCopyList(TStringGrid &copyGrid, TWorkingState &state);
// Writes each data row's number into column 0.
void RenumberRows(TStringGrid &grid);
