// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/filestamp.h"
#include "core/tags/tagtable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// The tag cache's entries of the folders below a source folder, read and decoded on a thread of
// their own while the folder is scanned: what the cache keeps does not depend on what the scan
// finds. The tag job of the list the scan made then only matches its files to them instead of
// reading the cache after the scan (see ReadListTags). The entries are those the cache held when
// they were read: the tag job checks each file's stamp against them as against the cache, so an
// entry changed since only makes a file be read again.
class TTagPreload {
public:
    // Starts reading the entries of the folders below sourceDir (the folder itself too) from the
    // cache file. A damaged cache is set aside and made anew, as the tag job would.
    TTagPreload(const QString &cacheFile, const QString &sourceDir);
    // Stops the reading (when it still goes on) and waits for its thread.
    ~TTagPreload();
    TTagPreload(const TTagPreload &) = delete;
    TTagPreload &operator=(const TTagPreload &) = delete;

    // Waits for the reading to end.
    void Wait();

    // A file the cache keeps: its name (its bytes on the disk), the stamp it had when it was
    // read, and the number its tags are set under in the part Take gives.
    struct TEntry {
        QByteArrayView Name;
        TFileStamp Stamp;
        TFileId Tags = 0;
    };
    // The entries of one folder, by name (see FindByName).
    using TFolder = std::vector<TEntry>;

    // Once: waits for the reading to end, then gives the entries of each folder (full paths as
    // bytes; none for those the cache keeps nothing of) and the tags of all entries read, set in
    // tags under the entries' numbers from 0 on. The entries refer to this object, which must
    // outlive their use. False, and nothing given, when the entries cannot stand for the cache:
    // another cache file, a folder not below the source folder, a reading that failed or
    // stopped short, or a second call. setAside tells whether the cache file was set aside when
    // it was opened.
    bool Take(const QString &cacheFile, const std::vector<QByteArray> &folders,
              std::vector<const TFolder *> &entries, TTagTable::TPart &tags, bool &setAside);
    // Lets go of the entries (taken or not) once those given are no longer used: on a thread
    // of the global pool, as the rows of a large collection take a while to give back.
    void Release();

private:
    void Read();

    const QString m_cacheFile;
    const QByteArray m_prefix;
    std::atomic<bool> m_stop{false};
    std::mutex m_joining;
    std::thread m_thread;
    // Written by the thread, read once it has been joined. The entries' names lie in m_names,
    // a folder's back to back, which stay where they are when the vector grows.
    std::vector<QByteArray> m_names;
    QHash<QByteArray, TFolder> m_folders;
    TTagTable::TPart m_tags;
    bool m_complete = false;
    bool m_setAside = false;
    bool m_taken = false;
};
