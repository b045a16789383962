// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/filelists.h"

#include <QHash>

#include <memory>

// Builds file lists for tests from paths and sizes: the other overloads end in this one, which
// adds each distinct folder once to a new store, then the files in order, and hands the store to
// the list.
TFileList MakeFileList(const std::vector<TTestFile> &files) {
    auto store = std::make_shared<TFileStore>();
    QHash<QString, TFolderIndex> folders;
    for (const auto &[path, bytes] : files) {
        // "/a/b/x.mp3" splits into "/a/b" and "x.mp3". Without a slash the folder is empty and
        // mid(-1 + 1) keeps the whole path as the name.
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folderPath = slash < 0 ? QString() : path.left(slash);
        auto folder = folders.constFind(folderPath);
        if (folder == folders.constEnd())
            folder = folders.insert(folderPath, store->AddFolder(folderPath));
        store->AddFile(folder.value(), QStringView(path).mid(slash + 1), bytes);
    }
    return TFileList::AllOf(std::move(store));
}

TFileList MakeFileList(std::initializer_list<TTestFile> files) {
    return MakeFileList(std::vector<TTestFile>(files));
}

TFileList MakeFileList(const QStringList &paths, qint64 bytes) {
    std::vector<TTestFile> files;
    files.reserve(static_cast<size_t>(paths.size()));
    for (const QString &path : paths)
        files.emplace_back(path, bytes);
    return MakeFileList(files);
}

QStringList PathsOf(const TFileList &list) {
    return list.Paths();
}
