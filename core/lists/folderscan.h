// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "core/lists/foldermarks.h"
#include "core/lists/progress.h"
#include "core/platform/direnum.h"

#include <QSet>

#include <unordered_map>

#include <vector>

class TStringGrid;
struct TWorkingState;

// The extension settings of the settings page: the rows of the extension list, and whether
// "Все" lets every extension through.
struct TExtensionRules {
    QStringList ListRows;
    bool AllowAll = false;
};

// The extension of a file name: from the last "." to the end, dot included; empty when the
// name has no "." after its last separator.
QStringView FileExtension(QStringView fileName);

// Whether a file of this name (without its folder) is listed: its extension equals a row of
// the extension list, ignoring letter case, or "Все" is on.
bool IsExtensionAllowed(const QString &fileName, const TExtensionRules &rules);

// One file that a scan lists: its full path, its size text and its exact size.
struct TScanRow {
    QString Path;
    QString SizeText;
    qint64 Bytes = 0;
    double Megabytes = 0.0;
};

// Makes the rows of the files of one folder once their sizes are known. Equal size texts
// share one text: a large list holds far fewer texts than rows. One maker serves one thread.
class TScanRowMaker {
public:
    // Appends to rows a row for each file whose size could be read, in the order given.
    void MakeRows(const QString &folderPath, const std::vector<QString> &names,
                  const TFolderFiles &files, std::vector<TScanRow> &rows);

    // The size text of a file of this many bytes: FormatMB of its megabytes.
    QString SizeText(qint64 bytes);

private:
    // Below 1000 MB the texts of all sizes that round to one hundredth of a megabyte are one
    // shared text, made once.
    std::unordered_map<qint64, QString> m_byHundredths;
    QSet<QString> m_otherTexts;
};

// Where a scan's walk puts what it finds. The walk may run on any thread; so does this.
class TScanOutput {
public:
    virtual ~TScanOutput() = default;
    // The next files of the list, in list order: files of one folder (names without the
    // folder), whose sizes are still to be read. By default they are read at once and each
    // listed file goes to Row.
    virtual void Files(const QString &folderPath, std::vector<QString> &&names,
                       TFolderFiles &&files);
    // The next file of the list, in list order.
    virtual void Row(TScanRow &&row) = 0;
    // A folder is being read now (for the words under the progress bar).
    virtual void FolderEntered(const QString &path) { (void)path; }
    // True ends the walk early.
    virtual bool Stopped() const { return false; }

private:
    TScanRowMaker m_rowMaker;
    std::vector<TScanRow> m_rows;
};

// Appends a found file to the full list as its next row, adding to FileCount and FullListMB.
void AppendScanRow(TStringGrid &fileGrid, TWorkingState &state, const TScanRow &row);

// The walk behind the scan, without a table: gives every file below the source folder that
// is listed, depth first, each folder's sub-folders and then its files in name order
// (TNameOrder). Reads nothing but the disk, the marks and the rules, so it may run on a
// thread of its own while the marks stay unchanged.
void WalkSourceFolder(const QString &sourceDir, const TFolderMarks &marks,
                      const TExtensionRules &rules, TScanOutput &output);

// Lists into the full list every file below a folder whose extension is allowed and whose
// folder is not left out. A folder takes its files when its mark does not leave it out; a
// folder without a mark of its own (hidden, or below a folder never loaded in the tree)
// follows the mark of its nearest ancestor that has one.
class TFolderScan {
public:
    TFolderScan(TStringGrid &fileGrid, TWorkingState &state, TExtensionRules rules,
                const TFolderMarks &marks);

    // Lists the files of the folder at the path (without a trailing "/") and of all its
    // sub-folders, adding to FileCount and FullListMB. folder: the folder's own mark, or null
    // when it has none (then nothing below it is taken).
    void ScanFolder(const QString &path, TFolderMarks::TFolder folder);

private:
    TStringGrid &m_fileGrid;
    TWorkingState &m_state;
    TExtensionRules m_rules;
    const TFolderMarks &m_marks;
};

// The whole scan behind "Общий список", from the source folder: the root caption is its
// path and the start of its marks. Starts from a cleared full list.
void ScanSourceFolder(const QString &sourceDir, const TFolderMarks &marks,
                      const TExtensionRules &rules, TStringGrid &fileGrid, TWorkingState &state);

// The operation text of the scan's progress steps.
QString ScanOperationText();

// The same scan with the walk on a thread of its own, while this thread fills the full list
// in short steps and reports through the progress protocol (at least every few tens of
// milliseconds, with the files found and the folder being read as words). The marks must
// not change until it returns, and must be safe to read from another thread. Returns false
// when the user cancelled: the walk has stopped then and the rows listed so far stay (the
// caller empties the list); "stop" is not called then, as the protocol has it.
bool ScanSourceFolderInBackground(const QString &sourceDir, const TFolderMarks &marks,
                                  const TExtensionRules &rules, TStringGrid &fileGrid,
                                  TWorkingState &state, const TProgressFunction &progress,
                                  const TProgressWordsFunction &words);
