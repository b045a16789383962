// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/filestamp.h"
#include "core/tags/tagrecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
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

// One connection to the cache file, for the thread that made it: SQLite in WAL mode, so that
// several threads read it at once while one writes. A cache that cannot be used makes the tags
// slower to get, never a reason to stop: every call then finds nothing and stores nothing.
class TTagCache {
public:
    // Opens the cache file, which must have been prepared (see Prepare).
    explicit TTagCache(const QString &fileName);
    ~TTagCache();
    TTagCache(const TTagCache &) = delete;
    TTagCache &operator=(const TTagCache &) = delete;

    // Opens the cache file for a run, making it (and its folder) when it is not there. A file
    // that is damaged, of another program or of another layout is set aside under the name
    // with ".damaged" added (the one set aside before goes) and a new one made in its place.
    // Returns whether a file was set aside.
    static bool Prepare(const QString &fileName);
    // Sets the cache file aside as Prepare does with a damaged one.
    static void SetAside(const QString &fileName);

    bool IsOpen() const { return m_open; }
    // Whether a call failed after the file was opened: the file is then likely damaged.
    bool HasFailed() const { return m_failed; }

    // The tags kept for the files of a folder (a full path), by file name as bytes.
    QHash<QByteArray, TCachedTags> FolderEntries(const QByteArray &folder);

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

    QString m_connection;
    bool m_open = false;
    bool m_failed = false;
    std::unique_ptr<TQueries> m_queries;
};
