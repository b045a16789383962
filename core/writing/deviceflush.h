// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/progress.h"
#include "core/platform/ioresult.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Writing a folder's file system to its device, on a thread of its own: syncfs can take many
// seconds, and a user who cancels the wait must not leave it unseen. Whoever holds the flush can
// see it end and learn whether it failed; every flush that runs is also known to the process
// (RunningFlushes), so that the next copy and the end of the program wait for it.
class TDeviceFlush {
public:
    // Starts writing the file system that holds targetDir.
    static std::shared_ptr<TDeviceFlush> Start(const QString &targetDir);

    const QString &TargetDir() const { return m_targetDir; }
    bool Finished() const;
    // Waits at most timeout; true once the flush has ended.
    bool WaitFor(std::chrono::milliseconds timeout);
    void Wait();
    // "<folder>: <reason>" once the flush has failed; empty while it runs and after success.
    QString Failure() const;

    // For tests: what a flush does instead of syncfs; an empty function brings syncfs back.
    using TSync = std::function<TResult<void>(const QString &folder)>;
    static void SetSyncForTests(TSync sync);

    explicit TDeviceFlush(QString targetDir)
        : m_targetDir(std::move(targetDir)) {}

private:
    void Ended(const TResult<void> &result);

    const QString m_targetDir;
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_finished = false;
    QString m_failure;
};

// The flushes of this process that have not ended yet, oldest first.
std::vector<std::shared_ptr<TDeviceFlush>> RunningFlushes();

// The operation text while data goes to the device.
QString FlushOperationText();

// Waits for a flush with a busy "start" step of FlushOperationText every few milliseconds, so
// that the progress window shows it and its cancel is seen. False when the user cancelled: the
// flush then goes on by itself.
bool WaitWithProgress(TDeviceFlush &flush, const TProgressFunction &progress,
                      const TProgressWordsFunction &words);
