// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"

#include <QAbstractTableModel>

// The columns of the two file tables: the row's number, the file's full path, its size text.
enum TFileColumn { ColNumber = 0, ColName = 1, ColSize = 2 };

// One of the window's two file tables (the full list and the copy list) over the list it holds.
// Nothing of a file is kept as text: "№", the full path and the size in megabytes are made when
// a view asks. An empty list shows one row: an empty one, or after a scan that found nothing,
// "Файлов не найдено" with the size "0"; neither stands for a file.
class TFileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    const TFileList &List() const { return m_list; }
    // The files listed; the row of an empty list not counted.
    int FileCount() const { return m_list.Count(); }
    qint64 TotalBytes() const { return m_list.TotalBytes(); }

    // Shows another list.
    void SetList(TFileList list);
    // Empties the list: the table shows its one empty row.
    void Clear();
    // Empties the list and says in its one row that a scan found no file.
    void ShowNoFilesFound();
    bool ShowsNoFilesFound() const { return m_noFilesFound; }

    // Takes the file of a row off the list; the rows below move up and their numbers follow.
    // Refused (false) while the table has one row only: its last file stays.
    bool RemoveFileRow(int row);
    // Adds a file of the list's store at the end; nothing while the list has no store.
    void AppendFile(TFileId file);

    // The texts of a row's cells, as the views show them (the path as the user's system names
    // it, see ForDisplay).
    QString CellText(int column, int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TFileList m_list;
    bool m_noFilesFound = false;
};

// The size text of a file of this many bytes: FormatMB of its megabytes.
QString FileSizeText(qint64 bytes);
