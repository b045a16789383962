// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class TStringGrid;
struct TWorkingState;

// The columns of the two file tables: the row's number, the file's full path, its size text.
enum TFileColumn { ColNumber = 0, ColName = 1, ColSize = 2 };

// The header texts and cleared state of the two file tables (full list and copy list).
void WriteFileTableHeader(TStringGrid &grid);

// Resets the full list: header, one empty row, FileCount and FullListMB 0.
void ClearFullList(TStringGrid &fileGrid, TWorkingState &state);
// Resets the copy list: header, one empty row, CopyListMB 0.
void ClearCopyList(TStringGrid &copyGrid, TWorkingState &state);
// The placeholder row of a scan that listed nothing: row 1 reads "", "Файлов не найдено", "0"
// and counts as the full list's one row (FileCount 1), though it stands for no file.
void ShowNoFilesFound(TStringGrid &fileGrid, TWorkingState &state);
bool IsPlaceholderRow(const TStringGrid &fileGrid, int row);

// The files a file table lists: its data rows that hold a path, the placeholder row and the
// empty row of a cleared table not counted.
int ListedFileCount(const TStringGrid &grid);
// The same for the full list from its count: FileCount, less the placeholder row.
int FullListFileCount(const TStringGrid &fileGrid, const TWorkingState &state);

// Writes each data row's number into column 0.
void RenumberRows(TStringGrid &grid);

// The tables whose rows can be deleted, told apart by their control's name: "FileGrid" is the
// full list, "CopyGrid" the copy list; any other (the extension list) has no totals.
enum class TRowTable { FullList, CopyList, Other };
TRowTable RowTableOf(const QString &controlName);

// What is left after the current row of a table was removed.
struct TRemovedRow {
    int Row = 0;        // the grid row that was removed
    int CurrentRow = 0; // the grid row that is current now
    QString SizeText;   // column 2 of the removed row, for the file tables
};

// Removes the current row (grid row `row`, current column `column`): every row below moves
// up by one place. The current row keeps its number, or becomes the new last row when the
// last row went. Refused (nothing returned, nothing changed) while the table has two rows or
// fewer, or while the current cell holds the extension list's add row.
std::optional<TRemovedRow> RemoveCurrentRow(TStringGrid &grid, TRowTable table, int column,
                                            int row);

// Takes a removed row off its list's totals: FileCount (full list only) and the list's total
// less the parsed size text, then the rows are renumbered. Returns the new total; nothing to
// do for other tables. A size text that does not parse throws EConvertError, leaving the
// total and the numbers as they were.
double TakeRemovedRowOff(TStringGrid &grid, TRowTable table, const TRemovedRow &removed,
                         TWorkingState &state);

// RenumberRows after a row was removed, touching only the rows that moved up (and any rows
// above them that an earlier failed deletion left one off), not the whole table.
void RenumberRowsFrom(TStringGrid &grid, int removedRow);
