// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/deviceflush.h"

#include "core/platform/syncfs.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>

namespace {

// Runs each file system sync on a detached thread and lets callers poll it, wait for it or give up
// on it. Start enters the flush in a process-wide registry, and Ended publishes the outcome, wakes
// the waiters and takes the flush out again. Each flush has a mutex for its outcome and the
// registry has its own; the two are not held together.
constexpr auto FlushStepEvery = std::chrono::milliseconds(20);

// The flushes that run, and what tests put in place of syncfs. Never destroyed: a flush left
// going on when the program ends still finds it on its way out.
struct TRegistry {
    std::mutex Mutex;
    std::vector<std::shared_ptr<TDeviceFlush>> Running;
    TDeviceFlush::TSync SyncForTests;
};

TRegistry &Registry() {
    static auto *registry = new TRegistry;
    return *registry;
}

} // namespace

std::shared_ptr<TDeviceFlush> TDeviceFlush::Start(const QString &targetDir) {
    auto flush = std::make_shared<TDeviceFlush>(targetDir);
    TSync sync;
    {
        TRegistry &registry = Registry();
        const std::lock_guard lock(registry.Mutex);
        // Entered before the thread starts: a quick flush could otherwise end first, find nothing
        // to erase and then stay listed for good.
        registry.Running.push_back(flush);
        sync = registry.SyncForTests;
    }
    // The thread owns a share of the flush, so that the flush outlives whoever gave up on it.
    std::thread([flush, sync = std::move(sync)] {
        const TResult<void> result =
            sync ? sync(flush->m_targetDir) : SyncFileSystemOf(flush->m_targetDir);
        flush->Ended(result);
    }).detach();
    return flush;
}

void TDeviceFlush::Ended(const TResult<void> &result) {
    {
        const std::lock_guard lock(m_mutex);
        if (!result)
            m_failure = m_targetDir + QStringLiteral(": ") + result.Error().Reason;
        // Set after the failure text and under the same lock, so whoever sees the flush finished
        // also sees why it failed.
        m_finished = true;
        m_ended.notify_all();
    }
    TRegistry &registry = Registry();
    const std::lock_guard lock(registry.Mutex);
    // The thread's own share keeps this object alive when the registry drops its one. Waiters are
    // woken earlier, so a finished flush may still be listed for a moment.
    std::erase_if(registry.Running, [this](const auto &running) { return running.get() == this; });
}

bool TDeviceFlush::Finished() const {
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

bool TDeviceFlush::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The predicate makes a flush that has already ended return at once and keeps a spurious
    // wake-up from counting as the end.
    return m_ended.wait_for(lock, timeout, [this] { return m_finished; });
}

void TDeviceFlush::Wait() {
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return m_finished; });
}

QString TDeviceFlush::Failure() const {
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void TDeviceFlush::SetSyncForTests(TSync sync) {
    TRegistry &registry = Registry();
    const std::lock_guard lock(registry.Mutex);
    registry.SyncForTests = std::move(sync);
}

std::vector<std::shared_ptr<TDeviceFlush>> RunningFlushes() {
    TRegistry &registry = Registry();
    const std::lock_guard lock(registry.Mutex);
    // A copy, whose shares keep the flushes alive after the lock is released.
    return registry.Running;
}

QString FlushOperationText() {
    return QCoreApplication::translate("Writing", "запись данных на устройство.");
}

bool WaitWithProgress(TDeviceFlush &flush, const TProgressFunction &progress,
                      const TProgressWordsFunction &words) {
    const QString operationText = FlushOperationText();
    for (;;) {
        if (words)
            words(QString(), true);
        // Asked before each wait, so progress is called at least once, and a cancel then returns
        // false even if the flush has just ended.
        if (!progress(ProgressStart(), operationText, 0, 0, 0))
            return false;
        if (flush.WaitFor(FlushStepEvery))
            return true;
    }
}
