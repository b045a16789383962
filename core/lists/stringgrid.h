// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/largememory.h"

#include <QAbstractTableModel>
#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

// A grid of texts addressed the way the program's tables are: by column and grid row,
// where the grid's fixed rows (the header row of a file table) count as rows too.
// Fixed row 0, when there is one, is shown as the view's horizontal header.
//
// Rows are kept in one flat vector of cells: appending is amortised constant time and
// deleting a row moves only the rows below it. Views hear of rows appended in a batch once,
// at its end, so that filling a large list costs no layout work per row.
class TStringGrid : public QAbstractTableModel {
    Q_OBJECT

public:
    using TCells = std::vector<QString, TLargeTableAllocator<QString>>;

    TStringGrid(int columnCount, int fixedRows, QObject *parent = nullptr);

    int ColCount() const { return m_columns; }
    int FixedRows() const { return m_fixedRows; }

    // Rows of the grid, fixed rows included.
    int RowCount() const { return static_cast<int>(m_cells.size() / m_columns); }
    // Adds empty rows at the end or drops rows from the end. The texts of many dropped rows
    // are released on a worker thread, so that emptying a large list costs the caller next to
    // nothing.
    void SetRowCount(int rowCount);

    const QString &Cell(int column, int row) const;
    void SetCell(int column, int row, const QString &text);
    // Empties every cell of the grid, fixed rows included.
    void ClearCells();

    // Removes a row: every row below moves up by one place.
    void DeleteRow(int row);
    // Inserts an empty row before the given one.
    void InsertRow(int row);

    // Adds a row at the end holding the given texts (missing cells stay empty).
    void AppendRow(std::initializer_list<QString> cells);

    // Between BeginAppend and EndAppend, rows added at the end are told to the views as one
    // insertion when the batch ends, instead of one insertion per row; any other change of
    // the rows first tells the views of the rows added so far. Batches nest.
    void BeginAppend();
    void EndAppend();
    // Keeps a batch open for the life of a scope.
    class TAppendBatch {
    public:
        explicit TAppendBatch(TStringGrid &grid)
            : m_grid(grid) {
            m_grid.BeginAppend();
        }
        ~TAppendBatch() { m_grid.EndAppend(); }
        TAppendBatch(const TAppendBatch &) = delete;
        TAppendBatch &operator=(const TAppendBatch &) = delete;

    private:
        TStringGrid &m_grid;
    };

    // The model row that shows a grid row, and back.
    int ToModelRow(int gridRow) const { return gridRow - m_fixedRows; }
    int ToGridRow(int modelRow) const { return modelRow + m_fixedRows; }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Cells are read-only unless this is switched on (the extension list edits in place).
    void SetEditable(bool editable) { m_editable = editable; }

private:
    qsizetype Offset(int column, int row) const {
        return static_cast<qsizetype>(row) * m_columns + column;
    }

    // Tells the views of the rows added at the end while a batch is open.
    void AnnounceAppendedRows();
    // Keeps the first cellCount cells and drops the rest.
    void DropCellsFrom(size_t cellCount);

    int m_columns;
    int m_fixedRows;
    bool m_editable = false;
    int m_appendBatches = 0;
    // Data rows that the views know of; less than the grid's only inside a batch.
    int m_announcedRows = 1;
    TCells m_cells;
};
