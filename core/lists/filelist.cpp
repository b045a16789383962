// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/filelist.h"

#include <QStringList>

#include <utility>

// Keeps files as parallel columns indexed by file number, and lists as such numbers plus a running
// byte total. A file records only its folder's number, so the folder has to be added first. Append
// and RemoveAt adjust the total by the size the store holds, so a list needs a store before it
// takes a file. CopyFiles rebuilds the listed files in a new store with new numbers.
TFolderIndex TFileStore::AddFolder(const QString &path) {
    m_folders.push_back(path);
    return static_cast<TFolderIndex>(m_folders.size() - 1);
}

TFileId TFileStore::AddFile(TFolderIndex folder, QStringView name, qint64 bytes,
                            qint64 modifiedNs) {
    // The name must not be a view into this same store, as the insert may move the block it points
    // to.
    m_names.insert(m_names.end(), name.utf16(), name.utf16() + name.size());
    // The end of this name is the start of the next: names of 5 and 2 characters give 0, 5, 7.
    m_nameAt.push_back(m_names.size());
    m_folderOf.push_back(folder);
    m_bytes.push_back(bytes);
    m_modifiedNs.push_back(modifiedNs);
    return static_cast<TFileId>(m_bytes.size() - 1);
}

void TFileStore::Reserve(qsizetype files, qsizetype nameUnits) {
    if (files > 0) {
        m_nameAt.reserve(static_cast<size_t>(files) + 1);
        m_folderOf.reserve(static_cast<size_t>(files));
        m_bytes.reserve(static_cast<size_t>(files));
        m_modifiedNs.reserve(static_cast<size_t>(files));
    }
    if (nameUnits > 0)
        m_names.reserve(static_cast<size_t>(nameUnits));
}

QString TFileStore::PathOf(TFileId file) const {
    const QString &folder = m_folders[m_folderOf[file]];
    const QStringView name = NameOf(file);
    // The exact length is set once and every character is written below; an empty folder path
    // gives "/name".
    QString path(folder.size() + 1 + name.size(), Qt::Uninitialized);
    QChar *out = path.data();
    std::copy(folder.cbegin(), folder.cend(), out);
    out += folder.size();
    *out++ = u'/';
    std::copy(name.cbegin(), name.cend(), out);
    return path;
}

TFileList::TFileList(std::shared_ptr<const TFileStore> store)
    : m_store(std::move(store)) {}

TFileList TFileList::AllOf(std::shared_ptr<const TFileStore> store) {
    TFileList list(std::move(store));
    if (!list.m_store)
        return list;
    const auto count = static_cast<TFileId>(list.m_store->FileCount());
    list.m_files.resize(count);
    for (TFileId file = 0; file < count; ++file) {
        list.m_files[file] = file;
        list.m_totalBytes += list.m_store->BytesOf(file);
    }
    return list;
}

void TFileList::Append(TFileId file) {
    m_files.push_back(file);
    m_totalBytes += m_store->BytesOf(file);
}

void TFileList::RemoveAt(int at) {
    if (at < 0 || at >= Count())
        return;
    // The size is looked up through the entry, so this comes before the erase.
    m_totalBytes -= Bytes(at);
    m_files.erase(m_files.begin() + at);
}

void TFileList::Clear() {
    m_files.clear();
    m_totalBytes = 0;
}

QStringList TFileList::Paths() const {
    QStringList paths;
    paths.reserve(Count());
    for (int at = 0; at < Count(); ++at)
        paths << Path(at);
    return paths;
}

std::shared_ptr<TFileStore> CopyFiles(const TFileList &list) {
    auto store = std::make_shared<TFileStore>();
    if (!list.Store())
        return store;
    const TFileStore &from = *list.Store();
    // Maps old folder numbers to new ones; -1 means not added yet, so folders without listed files
    // are not copied.
    std::vector<qint64> folderIn(static_cast<size_t>(from.FolderCount()), -1);
    for (int at = 0; at < list.Count(); ++at) {
        const TFileId file = list.Id(at);
        qint64 &folder = folderIn[from.FolderOf(file)];
        if (folder < 0)
            folder = store->AddFolder(from.FolderPath(from.FolderOf(file)));
        store->AddFile(static_cast<TFolderIndex>(folder), from.NameOf(file), from.BytesOf(file),
                       from.ModifiedNsOf(file));
    }
    return store;
}
