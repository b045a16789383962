// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistmodel.h"

#include "core/lists/formatmb.h"
#include "core/platform/pathcodec.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <memory>

#include <utility>

QString FileSizeText(qint64 bytes) {
    return FormatMB(static_cast<double>(bytes) / 1e6);
}

namespace {

// Below this many files, a list that goes is let go of on the spot.
constexpr int ReleaseInBackgroundFrom = 100'000;

// Lets go of a list that the table no longer shows. The last list of a large scan holds its
// store, and giving back a few hundred megabytes takes a while: that is done on a worker
// thread, so that emptying a large list costs the window next to nothing. The global pool
// finishes its tasks before the application ends.
void Release(TFileList &&list) {
    if (list.Count() < ReleaseInBackgroundFrom)
        return;
    auto gone = std::make_shared<TFileList>(std::move(list));
    QThreadPool::globalInstance()->start([gone]() mutable { gone.reset(); });
}

} // namespace

void TFileListModel::SetList(TFileList list) {
    beginResetModel();
    std::swap(m_list, list);
    m_noFilesFound = false;
    endResetModel();
    Release(std::move(list));
}

void TFileListModel::Clear() {
    SetList(TFileList());
}

void TFileListModel::ShowNoFilesFound() {
    beginResetModel();
    TFileList gone = std::exchange(m_list, TFileList());
    m_noFilesFound = true;
    endResetModel();
    Release(std::move(gone));
}

bool TFileListModel::RemoveFileRow(int row) {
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

QString TFileListModel::CellText(int column, int row) const {
    if (row < 0 || row >= rowCount())
        return {};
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
        return {};
    }
}

int TFileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : std::max(1, m_list.Count());
}

int TFileListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TFileListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole) {
        const QString text = CellText(index.column(), index.row());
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
        return {};
    }
}
