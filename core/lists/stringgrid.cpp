// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/stringgrid.h"

#include "core/platform/pathcodec.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Below this many cells, dropped texts are released on the spot.
constexpr size_t ReleaseInBackgroundFrom = 3 * 4096;

// Releases the texts of dropped cells. Each text is shared with other cells or freed; its
// count of owners is atomic, so the other cells may be read and copied meanwhile. The global
// pool finishes its tasks before the application ends.
class TCellRelease : public QRunnable {
public:
    explicit TCellRelease(TStringGrid::TCells &&cells)
        : m_cells(std::move(cells)) {}
    // The temporary takes over the cells and dies with the statement, so the texts are freed on
    // the pool's thread.
    void run() override { TStringGrid::TCells().swap(m_cells); }

private:
    TStringGrid::TCells m_cells;
};

} // namespace

TStringGrid::TStringGrid(int columnCount, int fixedRows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::max(1, columnCount))
    , m_fixedRows(std::max(0, fixedRows)) {
    // The grid starts with one empty data row below the fixed ones, which matches the initial 1 of
    // m_announcedRows.
    m_cells.resize(static_cast<size_t>(m_columns) * (m_fixedRows + 1));
}

void TStringGrid::SetRowCount(int newCount) {
    // The fixed rows can't be dropped, so 0 leaves just the header of a grid that has one.
    newCount = std::max(newCount, m_fixedRows);
    const int oldCount = RowCount();
    if (newCount == oldCount)
        return;
    // Growth inside a batch stays silent: m_announcedRows lags behind RowCount until
    // AnnounceAppendedRows catches up. Shrinking goes on below even in a batch.
    if (m_appendBatches > 0 && newCount > oldCount) {
        m_cells.resize(static_cast<size_t>(newCount) * m_columns);
        return;
    }
    // The views must know every existing row first, or the row numbers announced next would not
    // fit their count.
    AnnounceAppendedRows();
    // With one fixed row, going from 5 rows to 3 drops grid rows 3 and 4, which are model rows 2
    // and 3.
    const int firstShown = std::max(m_fixedRows, std::min(oldCount, newCount));
    const int lastShown = std::max(oldCount, newCount) - 1;
    if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), ToModelRow(firstShown), ToModelRow(lastShown));
        m_cells.resize(static_cast<size_t>(newCount) * m_columns);
        // rowCount() answers from this field, so it has to change between the begin and end calls,
        // together with the cells.
        m_announcedRows = ToModelRow(newCount);
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), ToModelRow(firstShown), ToModelRow(lastShown));
        DropCellsFrom(static_cast<size_t>(newCount) * m_columns);
        m_announcedRows = ToModelRow(newCount);
        endRemoveRows();
    }
}

// Expects cellCount to be no more than the present size. With three columns, dropping 4095 rows
// (12285 cells) is done on the spot, and 4096 rows (12288) go to the pool.
void TStringGrid::DropCellsFrom(size_t cellCount) {
    if (m_cells.size() < cellCount + ReleaseInBackgroundFrom) {
        m_cells.resize(cellCount);
        return;
    }
    TCells kept;
    kept.reserve(cellCount);
    // The kept texts are moved to a new vector, so after the swap the old one, with all the
    // dropped texts, can be handed over whole.
    std::move(m_cells.begin(), m_cells.begin() + static_cast<qsizetype>(cellCount),
              std::back_inserter(kept));
    m_cells.swap(kept);
    QThreadPool::globalInstance()->start(new TCellRelease(std::move(kept)));
}

void TStringGrid::AppendRow(std::initializer_list<QString> cells) {
    const int row = RowCount();
    const bool announce = m_appendBatches == 0;
    if (announce)
        beginInsertRows(QModelIndex(), ToModelRow(row), ToModelRow(row));
    m_cells.resize(m_cells.size() + m_columns);
    auto cell = m_cells.begin() + Offset(0, row);
    int column = 0;
    for (const QString &text : cells) {
        // Texts beyond the last column are ignored; the test comes before the write, so the
        // iterator never leaves the new row.
        if (column++ == m_columns)
            break;
        *cell++ = text;
    }
    if (announce) {
        m_announcedRows = ToModelRow(row + 1);
        endInsertRows();
    }
}

void TStringGrid::BeginAppend() {
    ++m_appendBatches;
}

void TStringGrid::EndAppend() {
    // An EndAppend without its BeginAppend does nothing, so the counter can't go below zero.
    if (m_appendBatches == 0)
        return;
    if (--m_appendBatches == 0)
        AnnounceAppendedRows();
}

// The cells are already in place here; only the count given to the views catches up. With 1 row
// announced and 4 present, model rows 1 to 3 are inserted.
void TStringGrid::AnnounceAppendedRows() {
    const int rows = ToModelRow(RowCount());
    if (rows <= m_announcedRows)
        return;
    beginInsertRows(QModelIndex(), m_announcedRows, rows - 1);
    m_announcedRows = rows;
    endInsertRows();
}

// Outside the grid this returns a shared empty text. A reference to a real cell lasts only until
// the rows are next added or removed.
const QString &TStringGrid::Cell(int column, int row) const {
    static const QString empty;
    if (column < 0 || column >= m_columns || row < 0 || row >= RowCount())
        return empty;
    return m_cells[Offset(column, row)];
}

void TStringGrid::SetCell(int column, int row, const QString &text) {
    if (column < 0 || column >= m_columns || row < 0 || row >= RowCount())
        return;
    QString &cell = m_cells[Offset(column, row)];
    // An unchanged text sends no signal, so the views don't repaint for nothing.
    if (cell == text)
        return;
    cell = text;
    if (row >= m_fixedRows && ToModelRow(row) >= m_announcedRows)
        return; // the views hear of this row when the batch ends
    if (row < m_fixedRows) {
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    } else {
        const QModelIndex at = index(ToModelRow(row), column);
        Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
    }
}

void TStringGrid::ClearCells() {
    // Rows still pending in a batch are announced first, so that the dataChanged below covers them
    // too.
    AnnounceAppendedRows();
    for (QString &cell : m_cells)
        cell.clear();
    if (m_fixedRows > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, m_columns - 1));
}

void TStringGrid::DeleteRow(int row) {
    // Fixed rows and rows outside the grid are left alone.
    if (row < m_fixedRows || row >= RowCount())
        return;
    AnnounceAppendedRows();
    beginRemoveRows(QModelIndex(), ToModelRow(row), ToModelRow(row));
    const auto first = m_cells.begin() + Offset(0, row);
    m_cells.erase(first, first + m_columns);
    --m_announcedRows;
    endRemoveRows();
}

void TStringGrid::InsertRow(int row) {
    AnnounceAppendedRows();
    // A row number out of range is moved to the nearest allowed place: above the first data row or
    // after the last row.
    row = std::clamp(row, m_fixedRows, RowCount());
    beginInsertRows(QModelIndex(), ToModelRow(row), ToModelRow(row));
    m_cells.insert(m_cells.begin() + Offset(0, row), static_cast<size_t>(m_columns), QString());
    ++m_announcedRows;
    endInsertRows();
}

int TStringGrid::rowCount(const QModelIndex &parent) const {
    // Gives the announced rows, not those stored, because a model may not show new rows before
    // beginInsertRows. A valid parent has no children in a table.
    return parent.isValid() ? 0 : m_announcedRows;
}

int TStringGrid::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant TStringGrid::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return ForDisplay(Cell(index.column(), ToGridRow(index.row())));
    // Editors get the stored text itself, while the display role passes it through ForDisplay.
    if (role != Qt::EditRole)
        return {};
    return Cell(index.column(), ToGridRow(index.row()));
}

QVariant TStringGrid::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        // Without a fixed row, grid row 0 is data and must not appear as a header.
        if (m_fixedRows == 0)
            return {};
        return Cell(section, 0);
    }
    return {};
}

Qt::ItemFlags TStringGrid::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        result |= Qt::ItemIsEditable;
    return result;
}

bool TStringGrid::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!m_editable || role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // SetCell stores the text and sends dataChanged; true is returned even if the text was the
    // same.
    SetCell(index.column(), ToGridRow(index.row()), value.toString());
    return true;
}
