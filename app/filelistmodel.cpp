// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"

#include "core/lists/formatmb.h"
#include "core/platform/pathcodec.h"
#include "core/tags/tagjob.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <utility>

// Supplies the rows, columns and texts of a file table, with the tag columns that are shown placed
// after the size column, and formats sizes and lengths for its cells. The list and the tag table
// are swapped in whole, and a cell's text is worked out each time it is asked for. An empty list
// still counts as one row, blank or saying that nothing was found, so code that changes rows has
// to treat the step between no files and one file apart.
QString FileSizeText(qint64 bytes) {
    return FormatMB(static_cast<double>(bytes) / 1e6);
}

// Rounds to the nearest second before choosing the form, so 59,500 ms gives "1:00" and 3,599,500
// ms gives "1:00:00". A length of zero or less gives no text, while 1 to 499 ms gives "0:00".
QString LengthText(qint64 milliseconds) {
    if (milliseconds <= 0)
        return {};
    const qint64 seconds = (milliseconds + 500) / 1000;
    const auto twoDigits = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    if (seconds < 3600)
        return QString::number(seconds / 60) + u':' + twoDigits(seconds % 60);
    return QString::number(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' +
           twoDigits(seconds % 60);
}

namespace {

// Below this many files, a list that goes is let go of on the spot.
constexpr int ReleaseInBackgroundFrom = 100'000;

// Lets go of a list that the table no longer shows. The last list of a large scan holds its
// store, and giving back a few hundred megabytes takes a while: that is done on a worker
// thread, so that emptying a large list costs the window next to nothing. The global pool
// finishes its tasks before the application ends.
void Release(TFileList &&list) {
    // Nothing has been moved out yet, so a short list stays in the caller's variable and goes when
    // that leaves its scope.
    if (list.Count() < ReleaseInBackgroundFrom)
        return;
    auto gone = std::make_shared<TFileList>(std::move(list));
    QThreadPool::globalInstance()->start([gone]() mutable { gone.reset(); });
}

} // namespace

// The tag table belongs to a store, so it survives a new list over the same store and is dropped
// when the store differs.
void TFileListModel::SetList(TFileList list) {
    beginResetModel();
    if (list.Store() != m_list.Store())
        m_tags.reset();
    std::swap(m_list, list);
    m_noFilesFound = false;
    endResetModel();
    // After the swap this is the old list. It goes only once the reset has ended and the views no
    // longer read it.
    Release(std::move(list));
}

void TFileListModel::Clear() {
    SetList(TFileList());
}

void TFileListModel::ShowNoFilesFound() {
    beginResetModel();
    TFileList gone = std::exchange(m_list, TFileList());
    m_tags.reset();
    m_noFilesFound = true;
    endResetModel();
    Release(std::move(gone));
}

bool TFileListModel::RemoveFileRow(int row) {
    // The only file can't be removed as a row: the count of rows would stay at 1, against what the
    // removal signals announce.
    if (m_list.Count() <= 1 || row < 0 || row >= m_list.Count())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_list.RemoveAt(row);
    endRemoveRows();
    // The numbers of the rows below follow their places.
    if (row < m_list.Count())
        Q_EMIT dataChanged(index(row, ColNumber), index(m_list.Count() - 1, ColNumber),
                           {Qt::DisplayRole});
    return true;
}

void TFileListModel::AppendFile(TFileId file) {
    if (!m_list.Store())
        return; // a list of no scan has no file to add
    // The table already has one row here, so inserting another would announce two rows for one
    // file. A reset is used instead, and the list built on the same store keeps the tags.
    if (m_list.IsEmpty()) {
        // The empty row becomes the file's row.
        TFileList list(m_list.Store());
        list.Append(file);
        SetList(std::move(list));
        return;
    }
    const int row = m_list.Count();
    beginInsertRows(QModelIndex(), row, row);
    m_list.Append(file);
    endInsertRows();
}

// Hidden columns take no place: with just the first and third of AllTagColumns shown, the third is
// at ColSize + 2.
std::optional<int> TFileListModel::ColumnOf(TTagColumn tagColumn) const {
    if (!IsTagColumnShown(tagColumn))
        return std::nullopt;
    int column = ColSize + 1;
    for (const TTagColumn before : AllTagColumns) {
        if (before == tagColumn)
            break;
        if (IsTagColumnShown(before))
            ++column;
    }
    return column;
}

std::optional<TTagColumn> TFileListModel::TagColumnAt(int column) const {
    for (const TTagColumn tagColumn : AllTagColumns) {
        // A hidden column yields nullopt, which equals no number, so it is never matched.
        if (ColumnOf(tagColumn) == column)
            return tagColumn;
    }
    return std::nullopt;
}

void TFileListModel::SetTagColumnShown(TTagColumn tagColumn, bool shown) {
    if (IsTagColumnShown(tagColumn) == shown)
        return;
    if (shown) {
        // ColumnOf answers only for shown columns, so the flag is on just for the question. It is
        // off again before beginInsertColumns, because columnCount must give the old count until
        // the insertion has been announced.
        m_tagColumnShown[static_cast<size_t>(tagColumn)] = true;
        const int column = *ColumnOf(tagColumn);
        m_tagColumnShown[static_cast<size_t>(tagColumn)] = false;
        beginInsertColumns(QModelIndex(), column, column);
        m_tagColumnShown[static_cast<size_t>(tagColumn)] = true;
        endInsertColumns();
    } else {
        // Looked up while the flag is still on; afterwards ColumnOf would give nothing to
        // dereference.
        const int column = *ColumnOf(tagColumn);
        beginRemoveColumns(QModelIndex(), column, column);
        m_tagColumnShown[static_cast<size_t>(tagColumn)] = false;
        endRemoveColumns();
    }
}

void TFileListModel::SetTags(std::shared_ptr<const TTagTable> tags) {
    // A null table passes this check and so blanks the tag cells.
    if (tags != nullptr && m_list.Store() != nullptr &&
        tags->FileCount() != m_list.Store()->FileCount())
        return; // the tags of another store
    m_tags = std::move(tags);
    // With no tag column shown there is no valid index to report. The last row always exists, as
    // rowCount is at least 1.
    if (columnCount() > ColSize + 1)
        Q_EMIT dataChanged(index(0, ColSize + 1), index(rowCount() - 1, columnCount() - 1),
                           {Qt::DisplayRole, Qt::EditRole});
}

bool TFileListModel::HasAllTags() const {
    return HasTagsOf(m_tags.get(), m_list);
}

QString TFileListModel::CellText(int column, int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    // Has to come before the list is asked: row 0 of an empty list passes the range check above
    // but has no file behind it.
    if (m_list.IsEmpty()) {
        if (!m_noFilesFound)
            return {};
        switch (column) {
        case ColName:
            return QCoreApplication::translate("FileLists", "Файлов не найдено");
        case ColSize:
            return QStringLiteral("0");
        default:
            return {};
        }
    }
    switch (column) {
    case ColNumber:
        return QString::number(row + 1);
    case ColName:
        return m_list.Path(row);
    case ColSize:
        return FileSizeText(m_list.Bytes(row));
    default:
        return TagText(column, row);
    }
}

QString TFileListModel::TagText(int column, int row) const {
    const std::optional<TTagColumn> tagColumn = TagColumnAt(column);
    // Tags are looked up by the file's id, not its row, so they stay with their file when rows are
    // removed or reordered.
    const TFileId file = m_list.Id(row);
    // A file whose tags have not been read shows blank cells.
    if (!tagColumn || m_tags == nullptr || !m_tags->IsRead(file))
        return {};
    switch (*tagColumn) {
    case TTagColumn::Artist:
        return m_tags->Artist(file).toString();
    case TTagColumn::Title:
        return m_tags->Title(file).toString();
    case TTagColumn::Album:
        return m_tags->Album(file).toString();
    case TTagColumn::Length:
        return LengthText(m_tags->LengthMs(file));
    }
    return {};
}

int TFileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : std::max(1, m_list.Count());
}

int TFileListModel::columnCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    // With two tag columns shown this is ColSize + 3.
    return ColSize + 1 +
           static_cast<int>(std::count(m_tagColumnShown.begin(), m_tagColumnShown.end(), true));
}

QVariant TFileListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole) {
        const QString text = CellText(index.column(), index.row());
        // Only the displayed name goes through ForDisplay; the edit role gives the path as the
        // list holds it.
        return index.column() == ColName ? ForDisplay(text) : text;
    }
    if (role == Qt::EditRole)
        return CellText(index.column(), index.row());
    return {};
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case ColNumber:
        return QStringLiteral("№");
    case ColName:
        return QCoreApplication::translate("FileLists", "Имя");
    case ColSize:
        return QCoreApplication::translate("FileLists", "Размер, Мб");
    default:
        break;
    }
    // A section that is no shown tag column gives nullopt, and so an empty title.
    return TagColumnTitle(TagColumnAt(section));
}

QString TagColumnTitle(std::optional<TTagColumn> tagColumn) {
    if (!tagColumn)
        return {};
    switch (*tagColumn) {
    case TTagColumn::Artist:
        return QCoreApplication::translate("FileLists", "Исполнитель");
    case TTagColumn::Title:
        return QCoreApplication::translate("FileLists", "Название");
    case TTagColumn::Album:
        return QCoreApplication::translate("FileLists", "Альбом");
    case TTagColumn::Length:
        return QCoreApplication::translate("FileLists", "Длительность");
    }
    return {};
}
