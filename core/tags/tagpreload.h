// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// The tag cache's rows of the folders below a source folder, read on a thread of their own while
// the folder is scanned: what the cache keeps does not depend on what the scan finds. The tag job
// of the list the scan made then takes them instead of reading the cache after the scan (see
// ReadListTags). The rows are those the cache held when they were read: the tag job checks each
// file's stamp against them as against the cache, so a row changed since only makes a file be
// read again.
class TTagPreload {
public:
    // Starts reading the rows of the folders below sourceDir (the folder itself too) from the
    // cache file. A damaged cache is set aside and made anew, as the tag job would.
    TTagPreload(const QString &cacheFile, const QString &sourceDir);
    // Stops the reading (when it still goes on) and waits for its thread.
    ~TTagPreload();
    TTagPreload(const TTagPreload &) = delete;
    TTagPreload &operator=(const TTagPreload &) = delete;

    // Waits for the reading to end.
    void Wait();

    // Once: waits for the reading to end, then gives the entries of each folder (full paths as
    // bytes) as the cache keeps them, empty for those it has none of. False, and nothing given,
    // when the rows cannot stand for the cache: another cache file, a folder not below the
    // source folder, a reading that failed or stopped short, or a second call. setAside tells
    // whether the cache file was set aside when it was opened.
    bool Take(const QString &cacheFile, const std::vector<QByteArray> &folders,
              std::vector<QByteArray> &rows, bool &setAside);

private:
    void Read();

    const QString m_cacheFile;
    const QByteArray m_prefix;
    std::atomic<bool> m_stop{false};
    std::mutex m_joining;
    std::thread m_thread;
    // Written by the thread, read once it has been joined.
    QHash<QByteArray, QByteArray> m_rows;
    bool m_complete = false;
    bool m_setAside = false;
    bool m_taken = false;
};
