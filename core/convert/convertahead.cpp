// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/convert/convertahead.h"

#include "core/convert/audioprobe.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace {

// Prepares the files of a copy ahead of the copying, on several worker threads. Each worker in
// Work claims the next index, lets Prepare probe and, where the rule asks for it, convert the
// source through the cache, and puts the result in that index's slot. Take waits for a slot,
// empties it and moves m_taken on, which lets the workers go further. The indexes and slots are
// shared under m_mutex; m_advance wakes workers and m_ready wakes Take. Start comes first, and
// Finish ends the workers before trimming the cache.
QString NameOf(const QString &path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// How often a waiting copy asks whether to stop: often enough for the window's cancel.
constexpr auto StopCheckEvery = std::chrono::milliseconds(40);

} // namespace

TConvertAhead::TConvertAhead(QStringList sources, TConvertOptions options)
    : m_sources(std::move(sources))
    , m_options(std::move(options))
    , m_cache(m_options.CacheFolder.isEmpty() ? DefaultConvertCacheFolder() : m_options.CacheFolder,
              m_options.CacheLimit)
    , m_prepared(size_t(m_sources.size())) {}

// Destroying a std::thread that is still joinable ends the program, so the workers are joined here
// too when Finish was not called. After Finish the list is empty and the loop does nothing.
TConvertAhead::~TConvertAhead() {
    m_stop = true;
    m_advance.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

void TConvertAhead::Start() {
    // A cache that cannot be opened does not stop the run: the reason is kept, and only files that
    // need converting fail with it. It is set, like m_ahead, before the first thread starts, so
    // workers read both without the lock.
    if (const TResult<void> opened = m_cache.Open(); !opened)
        m_cacheFailure = opened.Error().Reason;
    const int workers =
        m_options.Workers > 0 ? m_options.Workers : std::max(1, QThread::idealThreadCount());
    // Enough ahead that a worker finds work while the copy takes a long file, and not so far
    // that a cancelled run converted much in vain.
    m_ahead = workers * 2;
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { Work(); });
}

void TConvertAhead::Work() {
    for (;;) {
        int index = 0;
        {
            std::unique_lock lock(m_mutex);
            // Limits how far the workers run ahead of the copy. With 4 workers m_ahead is 8:
            // indexes 0 to 7 may be claimed at first, and index 8 once Take(0) has raised m_taken
            // to 1.
            m_advance.wait(lock, [&] { return m_stop || m_next < m_taken + m_ahead; });
            if (m_stop || m_next >= int(m_sources.size()))
                return;
            // Claimed under the lock, so no two workers get the same source.
            index = m_next++;
        }
        // Runs without the lock, so the other workers and Take are not held up by a long
        // conversion.
        TPreparedSource prepared = Prepare(m_sources[index]);
        {
            const std::lock_guard lock(m_mutex);
            m_prepared[size_t(index)] = std::move(prepared);
        }
        m_ready.notify_all();
    }
}

TPreparedSource TConvertAhead::Prepare(const QString &source) {
    TPreparedSource prepared;
    prepared.Path = source;
    prepared.Name = NameOf(source);
    const TResult<TAudioProbe> probe = ProbeAudio(source);
    if (!probe) {
        // A file the libraries cannot read is not known to be lossless or above the bit rate,
        // and is copied as it is; under the rules that would convert it whatever it is, it is
        // skipped with the reason, since the device would not play it.
        const TConvertWhen when = m_options.Rule.When;
        if (when == TConvertWhen::Always || when == TConvertWhen::Unsupported) {
            prepared.Kind = TPreparedSource::Failed;
            prepared.Reason = probe.Error().Reason;
        }
        return prepared;
    }
    if (!ShouldConvert(m_options.Rule, *probe))
        return prepared;
    // Tested only after the rule, so a file that is copied as it is doesn't suffer from a cache
    // failure.
    if (m_cacheFailure) {
        prepared.Kind = TPreparedSource::Failed;
        prepared.Reason = m_cache.Folder() + QStringLiteral(": ") + *m_cacheFailure;
        return prepared;
    }
    // The check lets Finish or the destructor interrupt a conversion under way.
    const TCachedConversion converted =
        m_cache.Convert(source, m_options.Rule.Target, [this] { return m_stop.load(); });
    switch (converted.Outcome) {
    case TConvertResult::Converted:
    // A file gets its final name only when whole, so one already there serves as well as a new
    // one.
    case TConvertResult::TargetExists:
        prepared.Kind = TPreparedSource::Converted;
        prepared.Path = converted.Path;
        prepared.Name = ConvertedFileName(NameOf(source), m_options.Rule.Target);
        prepared.Bytes = converted.Bytes;
        prepared.FromCache = converted.FromCache;
        // Relaxed order is enough for a plain count; the result itself is handed over under
        // m_mutex.
        m_converted.fetch_add(1, std::memory_order_relaxed);
        break;
    case TConvertResult::Failed:
        prepared.Kind = TPreparedSource::Failed;
        prepared.Reason = converted.Reason;
        break;
    case TConvertResult::Cancelled:
        prepared.Kind = TPreparedSource::Cancelled;
        break;
    }
    return prepared;
}

// Moves the result out, so each index can be taken once; a second call would find the slot empty
// for good. Indexes should be asked for in rising order: with m_ahead at 8 and nothing taken, the
// workers halt after index 7, and Take(8) would wait until stop says true.
TPreparedSource TConvertAhead::Take(int index, const std::function<bool()> &stop) {
    std::unique_lock lock(m_mutex);
    while (!m_prepared[size_t(index)]) {
        if (m_ready.wait_for(lock, StopCheckEvery,
                             [&] { return m_prepared[size_t(index)].has_value(); }))
            break;
        // The caller's check runs unlocked, so a slow one does not keep workers from storing
        // results.
        lock.unlock();
        const bool stopped = stop && stop();
        lock.lock();
        if (stopped) {
            TPreparedSource cancelled;
            cancelled.Kind = TPreparedSource::Cancelled;
            return cancelled;
        }
    }
    TPreparedSource prepared = std::move(*m_prepared[size_t(index)]);
    m_prepared[size_t(index)].reset();
    // The maximum keeps the window from moving back: with m_taken at 5, Take(2) leaves it at 5.
    m_taken = std::max(m_taken, index + 1);
    lock.unlock();
    m_advance.notify_all();
    return prepared;
}

void TConvertAhead::Finish() {
    m_stop = true;
    m_advance.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    // Leaves nothing for the destructor to join a second time, which would throw.
    m_workers.clear();
    // Trimmed only after the joins, when no worker is using the cache any more.
    m_cache.Trim();
}

// Gives null when the options ask for no conversion, so callers must test the result. Sources keep
// the order of copyList, so Take(i) answers for copyList.Path(i).
std::unique_ptr<TConvertAhead> StartConversions(const TFileList &copyList,
                                                const TConvertOptions &options) {
    if (!options.IsActive())
        return nullptr;
    QStringList sources;
    sources.reserve(copyList.Count());
    for (int i = 0; i < copyList.Count(); ++i)
        sources << copyList.Path(i);
    auto ahead = std::make_unique<TConvertAhead>(std::move(sources), options);
    ahead->Start();
    return ahead;
}

QString ConvertedWords(int converted) {
    return QCoreApplication::translate("Convert", "перекодировано файлов: %1").arg(converted);
}
