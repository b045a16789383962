// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/filelist.h"
#include "core/tags/tagtable.h"

#include <QAbstractTableModel>

#include <array>
#include <memory>
#include <optional>

// The columns of the two file tables: the row's number, the file's full path, its size text.
enum TFileColumn { ColNumber = 0, ColName = 1, ColSize = 2 };

// The columns of a file's tags, each shown only while the user wants it, after the size in
// this order.
enum class TTagColumn { Artist = 0, Title = 1, Album = 2, Length = 3 };
constexpr std::array<TTagColumn, 4> AllTagColumns{TTagColumn::Artist, TTagColumn::Title,
                                                  TTagColumn::Album, TTagColumn::Length};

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

    // The tag columns shown after the size; none at first. Showing one inserts it at its
    // place, hiding one removes it.
    void SetTagColumnShown(TTagColumn tagColumn, bool shown);
    bool IsTagColumnShown(TTagColumn tagColumn) const {
        return m_tagColumnShown[static_cast<size_t>(tagColumn)];
    }
    // The column that shows a tag column, or nothing while it is hidden; the reverse.
    std::optional<int> ColumnOf(TTagColumn tagColumn) const;
    std::optional<TTagColumn> TagColumnAt(int column) const;

    // The tags of the files of the list's store, read for some or all of them; a file whose
    // tags were not read shows empty tag cells. A list of another store lets them go.
    void SetTags(std::shared_ptr<const TTagTable> tags);
    const std::shared_ptr<const TTagTable> &Tags() const { return m_tags; }
    // Whether the tags of every file of the list have been read.
    bool HasAllTags() const;

    // The texts of a row's cells, as the views show them (the path as the user's system names
    // it, see ForDisplay).
    QString CellText(int column, int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString TagText(int column, int row) const;

    TFileList m_list;
    bool m_noFilesFound = false;
    std::array<bool, AllTagColumns.size()> m_tagColumnShown{};
    std::shared_ptr<const TTagTable> m_tags;
};

// The size text of a file of this many bytes: FormatMB of its megabytes.
QString FileSizeText(qint64 bytes);
// The header of a tag column; empty for none.
QString TagColumnTitle(std::optional<TTagColumn> tagColumn);
// The length text of a song: "m:ss", or "h:mm:ss" from an hour; empty for no length.
QString LengthText(qint64 milliseconds);
