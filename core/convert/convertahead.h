// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/convert/convertcache.h"
#include "core/convert/convertoptions.h"
#include "core/lists/filelist.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A file of the copy list as the copy takes it.
struct TPreparedSource {
    enum TKind {
        AsIs,      // the source itself is copied
        Converted, // Path is its converted file in the cache
        Failed,    // skipped: Reason tells why
        Cancelled,
    };
    TKind Kind = AsIs;
    QString Path; // the file to copy
    QString Name; // the name on the target: the source's, with the new extension when converted
    qint64 Bytes = 0;
    QString Reason;
    bool FromCache = false;
};

// Converts the files of a copy list that the rule names on worker threads, one per core, in
// the list's order and a few files ahead of the copy, so that the copy rarely waits and no
// core idles while it does. Each converted file goes into the cache first; the copy then takes
// it from there like any file.
class TConvertAhead {
public:
    TConvertAhead(QStringList sources, TConvertOptions options);
    // Stops the conversions that run (their temporary files go) and waits for the workers.
    ~TConvertAhead();
    TConvertAhead(const TConvertAhead &) = delete;
    TConvertAhead &operator=(const TConvertAhead &) = delete;

    void Start();
    // The file at index, once it is ready; waits for it, asking stop every few tens of
    // milliseconds meanwhile (true: the wait ends with Cancelled). Each index once, in order.
    TPreparedSource Take(int index, const std::function<bool()> &stop);
    // Stops the workers, then keeps the cache within its limit.
    void Finish();

    // Files converted so far (those the cache held count too).
    int ConvertedCount() const { return m_converted.load(std::memory_order_relaxed); }

private:
    void Work();
    TPreparedSource Prepare(const QString &source);

    const QStringList m_sources;
    const TConvertOptions m_options;
    TConvertCache m_cache;
    std::optional<QString> m_cacheFailure;
    int m_ahead = 0; // how many files the workers may be ahead of the copy

    std::mutex m_mutex;
    std::condition_variable m_ready;   // a file is ready
    std::condition_variable m_advance; // the copy took a file, or the run stops
    std::vector<std::optional<TPreparedSource>> m_prepared;
    int m_next = 0;  // the next file a worker takes
    int m_taken = 0; // the files the copy took
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_converted{0};
    std::vector<std::thread> m_workers;
};

// The conversions of a copy list under the options, started; nothing when the rule converts
// nothing.
std::unique_ptr<TConvertAhead> StartConversions(const TFileList &copyList,
                                                const TConvertOptions &options);

// The line under the bar that counts the files converted: "перекодировано файлов: N".
QString ConvertedWords(int converted);
