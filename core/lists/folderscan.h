// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "core/lists/filelist.h"
#include "core/lists/foldermarks.h"
#include "core/lists/progress.h"
#include "core/platform/direnum.h"

#include <QSet>

#include <optional>
#include <vector>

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

// The listed files of one folder, or of part of a large one, whose sizes were read: in list
// order, a file that went before its size was read left out.
struct TScannedFolder {
    QString Path; // without a trailing "/"
    std::vector<QString> Names;
    std::vector<qint64> Bytes;
    std::vector<qint64> ModifiedNs; // read with the sizes
};

// Reads the sizes of files that a walk set apart and keeps those whose size could be read.
TScannedFolder ReadScannedFolder(const QString &folderPath, std::vector<QString> &&names,
                                 TFolderFiles &&files);

// Where a scan's walk puts what it finds. The walk may run on any thread; so does this.
class TScanOutput {
public:
    virtual ~TScanOutput() = default;
    // The next files of the list, in list order: files of one folder (names without the
    // folder), whose sizes are still to be read. By default they are read at once and go to
    // Found.
    virtual void Files(const QString &folderPath, std::vector<QString> &&names,
                       TFolderFiles &&files);
    // The next files of the list, in list order, their sizes read.
    virtual void Found(TScannedFolder &&folder) = 0;
    // A folder is being read now (for the words under the progress bar).
    virtual void FolderEntered(const QString &path) { (void)path; }
    // True ends the walk early.
    virtual bool Stopped() const { return false; }
};

// Adds the files that a scan found to a store, in list order. A folder whose files come in
// several parts is one folder of the store.
class TStoreFiller {
public:
    explicit TStoreFiller(TFileStore &store)
        : m_store(store) {}
    // Adds the files of one part and forgets their names.
    void Add(TScannedFolder &folder);

private:
    TFileStore &m_store;
    QString m_lastPath;
    TFolderIndex m_lastFolder = 0;
    bool m_any = false;
};

// The walk behind the scan, without a table: gives every file below the source folder that
// is listed, depth first, each folder's sub-folders and then its files in name order
// (TNameOrder). Reads nothing but the disk, the marks and the rules, so it may run on a
// thread of its own while the marks stay unchanged.
void WalkSourceFolder(const QString &sourceDir, const TFolderMarks &marks,
                      const TExtensionRules &rules, TScanOutput &output);

// The whole scan behind "Общий список", from the source folder, on the calling thread: every file
// below the source folder whose extension is allowed and whose folder is not left out, in list
// order. A folder takes its files when its mark does not leave it out; a folder without a mark
// of its own (hidden, or below a folder never loaded in the tree) follows the mark of its
// nearest ancestor that has one.
TFileList ScanSourceFolder(const QString &sourceDir, const TFolderMarks &marks,
                           const TExtensionRules &rules);

// The operation text of the scan's progress steps.
QString ScanOperationText();

// The same scan with the walk on a thread of its own and the sizes read on several, while this
// thread gathers the list in short steps and reports through the progress protocol (at least
// every few tens of milliseconds, with the files found and the folder being read as words). The
// marks must not change until it returns, and must be safe to read from another thread. Returns
// nothing when the user cancelled: the walk has stopped then; "stop" is not called then, as the
// protocol has it.
std::optional<TFileList> ScanSourceFolderInBackground(const QString &sourceDir,
                                                      const TFolderMarks &marks,
                                                      const TExtensionRules &rules,
                                                      const TProgressFunction &progress,
                                                      const TProgressWordsFunction &words);
