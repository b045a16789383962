// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/workerthreads.h"

#include "core/platform/threadpriority.h"

#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <latch>
#include <mutex>

namespace {

// Idle threads end after this long.
constexpr int IdleMs = 60'000;

QThreadPool &Pool() {
    static QThreadPool pool;
    static std::once_flag set;
    std::call_once(set, [] {
        pool.setExpiryTimeout(IdleMs);
        pool.setObjectName(QStringLiteral("Workers"));
    });
    return pool;
}

} // namespace

void RunOnWorkerThreads(int count, const std::function<void(int index)> &work,
                        const std::function<void()> &meanwhile) {
    if (count <= 0) {
        if (meanwhile)
            meanwhile();
        return;
    }
    QThreadPool &pool = Pool();
    {
        // Each call gets as many threads as it has parts: they may wait for one another's
        // caller, never queue behind one another.
        static std::mutex sizing;
        const std::lock_guard lock(sizing);
        pool.setMaxThreadCount(std::max(pool.maxThreadCount(), pool.activeThreadCount() + count));
    }
    std::latch done(count);
    for (int index = 0; index < count; ++index) {
        pool.start([&work, &done, index] {
            // Once for each thread of the pool: the nice value is the thread's own, kept from
            // one call to the next.
            thread_local const bool yielded = (YieldToInteractiveThreads(), true);
            (void)yielded;
            work(index);
            done.count_down();
        });
    }
    // The parts refer to this call's work and latch: they are waited for whatever meanwhile
    // does.
    std::exception_ptr failure;
    if (meanwhile) {
        try {
            meanwhile();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    done.wait();
    if (failure)
        std::rethrow_exception(failure);
}
