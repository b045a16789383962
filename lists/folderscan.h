#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "lists/foldermarks.h"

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
