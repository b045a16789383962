// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/filestamp.h"
#include "core/tags/tagrecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The file that keeps the tags read before, so that a file read once is opened again only when
// it changed: $XDG_CACHE_HOME/<application id>/tags.sqlite (~/.cache when the variable is not
// set).
QString DefaultTagCacheFile();

// A tag read from a file, as the cache keeps it: by the file's folder and name (their bytes on
// the disk) and the stamp the file had when it was read.
struct TCachedTags {
    TFileStamp Stamp;
    TTagRecord Record;
};

// The entry whose Name is name in entries sorted by Name, or none. hint is where to look first,
// and is then set past the entry found: files looked up in the order of their names are found
// at once.
template <typename TEntry>
const TEntry *FindByName(const std::vector<TEntry> &entries, QByteArrayView name, size_t &hint) {
    if (hint < entries.size() && entries[hint].Name == name)
        return &entries[hint++];
    const auto found = std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const TEntry &entry, QByteArrayView wanted) { return entry.Name < wanted; });
    if (found == entries.end() || found->Name != name)
        return nullptr;
    hint = static_cast<size_t>(found - entries.begin()) + 1;
    return &*found;
}

// The entries of one folder as the cache keeps them (see TTagCache::ReadFolders), read where
// they lie: each is found by its file name (its bytes on the disk) without anything being made of
// the others. They refer to the bytes they were read from, which must stay as they are while
// they are used. Safe on any thread.
class TFolderEntries {
public:
    struct TEntry {
        QByteArrayView Name;
        TFileStamp Stamp;
        TTagRecordUtf8 Record;
    };

    // Takes the entries of bytes in place of those read before; false, and none, when the
    // bytes are not entries of this cache's layout: the file is then damaged.
    bool Read(QByteArrayView bytes);
    // The entry of the file of this name, or none (see FindByName).
    const TEntry *Find(QByteArrayView name, size_t &hint) const {
        return FindByName(m_entries, name, hint);
    }
    // Every entry, by name.
    const std::vector<TEntry> &All() const { return m_entries; }

private:
    std::vector<TEntry> m_entries;
};

// One connection to the cache file, for the thread that made it: SQLite in WAL mode, so that
// another process may read it while one writes. A cache that cannot be used makes the tags
// slower to get, never a reason to stop: every call then finds nothing and stores nothing.
class TTagCache {
public:
    // Opens the cache file for a run, making it (and its folder) when it is not there. A file
    // that is damaged, of another program or of another layout is set aside under the name
    // with ".damaged" added (the one set aside before goes) and a new one made in its place.
    explicit TTagCache(const QString &fileName);
    ~TTagCache();
    TTagCache(const TTagCache &) = delete;
    TTagCache &operator=(const TTagCache &) = delete;

    // Sets the cache file aside as opening does with a damaged one. No connection to it may
    // be open.
    static void SetAside(const QString &fileName);

    bool IsOpen() const { return m_open; }
    // Whether the file was set aside when it was opened.
    bool WasSetAside() const { return m_setAside; }
    // Whether a call failed after the file was opened: the file is then likely damaged.
    bool HasFailed() const { return m_failed; }
    // Records that what the cache gave could not be used (see DecodeFolderEntries).
    void SetFailed() { m_failed = true; }

    // The entries kept for folders (full paths as bytes), as they are kept: take is called once
    // for each folder, with its index and its entries (empty when the cache has none), in no
    // set order. The folders' rows are read in one pass over the range of the cache that holds
    // them all, as long as it holds few others; those not found there, one by one. take
    // returns false to stop: the folders not given yet are then not given.
    void ReadFolders(const std::vector<QByteArray> &folders,
                     const std::function<bool(size_t, QByteArray)> &take);

    // The rows of every folder whose path (as bytes) begins with prefix, at most limit of them,
    // in one pass: take is called with each folder and its entries as they are kept, and returns
    // false to stop. True when every such row was given: a folder of the range not given then
    // has no entries in the cache.
    bool ReadRange(const QByteArray &prefix, qint64 limit,
                   const std::function<bool(QByteArray, QByteArray)> &take);

    struct TEntry {
        QByteArray Folder;
        QByteArray Name;
        TCachedTags Tags;
    };
    // Keeps the entries, each in place of what the cache held for its file, all in one
    // transaction. False when they could not be kept.
    bool Store(const std::vector<TEntry> &entries);

private:
    struct TQueries;

    // The tags kept for the files of a folder (a full path), by file name as bytes.
    QHash<QByteArray, TCachedTags> FolderEntries(const QByteArray &folder);
    // The entries of a folder as they are kept; empty when it has none or on failure.
    QByteArray FolderRow(const QByteArray &folder);
    bool Connect(const QString &fileName);
    void Disconnect();

    QString m_connection;
    bool m_open = false;
    bool m_setAside = false;
    bool m_failed = false;
    std::unique_ptr<TQueries> m_queries;
};
