// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/direnum.h"
#include "core/platform/largememory.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <vector>

// A file's number in its store, and a folder's.
using TFileId = quint32;
using TFolderIndex = quint32;

// The files that one scan found, each with its folder, its name, its exact size in bytes and
// the modification time the scan read with the size.
// Files and folders are numbered in the order they were added. A folder's path is kept once for
// all its files and the names lie back to back in one block, so that a listed file costs a few
// bytes beyond the characters of its name. Filled by one scan, then only read: the lists that
// show its files share it.
class TFileStore {
public:
    // Adds a folder (a full path without a trailing "/") and returns its number.
    TFolderIndex AddFolder(const QString &path);
    // Adds a file of a folder added before and returns its number. The modification time is in
    // nanoseconds since the epoch; UnknownModifiedNs for a file not read from a disk by a scan.
    TFileId AddFile(TFolderIndex folder, QStringView name, qint64 bytes,
                    qint64 modifiedNs = UnknownModifiedNs);
    // Makes room for this many files and characters of names, so that adding them moves nothing.
    void Reserve(qsizetype files, qsizetype nameUnits);

    qsizetype FileCount() const { return static_cast<qsizetype>(m_bytes.size()); }
    qsizetype FolderCount() const { return static_cast<qsizetype>(m_folders.size()); }

    const QString &FolderPath(TFolderIndex folder) const { return m_folders[folder]; }
    TFolderIndex FolderOf(TFileId file) const { return m_folderOf[file]; }
    qint64 BytesOf(TFileId file) const { return m_bytes[file]; }
    qint64 ModifiedNsOf(TFileId file) const { return m_modifiedNs[file]; }
    QStringView NameOf(TFileId file) const {
        const quint64 at = m_nameAt[file];
        return QStringView(m_names.data() + at, static_cast<qsizetype>(m_nameAt[file + 1] - at));
    }
    // The file's full path: its folder, "/" and its name.
    QString PathOf(TFileId file) const;

    // Asks the processor to fetch what a loop over files in random order reads of a file: its
    // size, or its folder and name. They change nothing.
    void PrefetchBytes(TFileId file) const { __builtin_prefetch(m_bytes.data() + file); }
    void PrefetchName(TFileId file) const {
        __builtin_prefetch(m_nameAt.data() + file);
        __builtin_prefetch(m_folderOf.data() + file);
    }

private:
    template <typename T>
    using TColumn = std::vector<T, TLargeTableAllocator<T>>;

    std::vector<QString> m_folders;
    TColumn<char16_t> m_names;
    // Where each file's name starts in m_names, and one more entry for the end of the last.
    TColumn<quint64> m_nameAt{0};
    TColumn<TFolderIndex> m_folderOf;
    TColumn<qint64> m_bytes;
    TColumn<qint64> m_modifiedNs;
};

// An ordered list of files of one store: the full list (the files of a scan, less those the user
// took off it) or the copy list (the files drawn from it). Each entry is a file's number; the
// total is the exact sum of the sizes in bytes. An empty list may have no store.
class TFileList {
public:
    TFileList() = default;
    explicit TFileList(std::shared_ptr<const TFileStore> store);
    // Every file of the store, in the store's order.
    static TFileList AllOf(std::shared_ptr<const TFileStore> store);

    const std::shared_ptr<const TFileStore> &Store() const { return m_store; }

    int Count() const { return static_cast<int>(m_files.size()); }
    bool IsEmpty() const { return m_files.empty(); }
    qint64 TotalBytes() const { return m_totalBytes; }

    // The file at a place of the list, from 0.
    TFileId Id(int at) const { return m_files[static_cast<size_t>(at)]; }
    qint64 Bytes(int at) const { return m_store->BytesOf(Id(at)); }
    QString Path(int at) const { return m_store->PathOf(Id(at)); }
    QStringView Name(int at) const { return m_store->NameOf(Id(at)); }
    const std::vector<TFileId> &Ids() const { return m_files; }

    // Adds a file of the list's store at the end.
    void Append(TFileId file);
    void Reserve(int count) { m_files.reserve(static_cast<size_t>(count)); }
    // Takes the file at a place off the list: the files after it move up by one place.
    void RemoveAt(int at);
    // Empties the list; it keeps its store.
    void Clear();

    // The paths of the files in list order.
    QStringList Paths() const;

private:
    std::shared_ptr<const TFileStore> m_store;
    std::vector<TFileId> m_files;
    qint64 m_totalBytes = 0;
};

// A copy of the files of a list in a store of their own, in list order: for a list that must
// take files of another store as well.
std::shared_ptr<TFileStore> CopyFiles(const TFileList &list);
