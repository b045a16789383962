// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/job.h"

#include "core/platform/threadpriority.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <limits>

// Runs a piece of work on its own thread and brings its progress, its end and any exception back
// to the thread that owns the job. The worker writes into TJobContext under a mutex, and each real
// change raises a version number; a timer on the owner's side polls that version and emits a
// signal only when it has moved. WorkEnded alone emits Finished, whether the thread's finished
// signal or Wait() leads to it.
int TJobProgress::Percent() const {
    if (Total <= 0)
        return 0;
    // Done below 0 counts as 0 and Done above Total as 100 percent.
    const qint64 held = std::clamp<qint64>(Done, 0, Total);
    if (held <= std::numeric_limits<qint64>::max() / 100)
        return static_cast<int>(held * 100 / Total);
    // Past the exact product (totals of exabytes): the least done that makes a percentage p,
    // p * Total / 100 rounded up, taken apart so that nothing overflows.
    const auto least = [this](qint64 p) { return Total / 100 * p + (Total % 100 * p + 99) / 100; };
    // Dividing by a truncated hundredth can come out too high, so the estimate is checked against
    // least(). In small numbers, Total 250 and p 1 give 2 + (50 + 99) / 100 = 3, which is 2.5
    // rounded up.
    qint64 percent = std::min<qint64>(100, held / (Total / 100));
    while (least(percent) > held)
        --percent;
    while (percent < 100 && least(percent + 1) <= held)
        ++percent;
    return static_cast<int>(percent);
}

void TJobContext::SetProgress(qint64 done, qint64 total) {
    const QMutexLocker lock(&m_mutex);
    // An unchanged report leaves the version alone, so the owner's side sees nothing new and emits
    // no signal.
    if (done == m_progress.Done && total == m_progress.Total)
        return;
    m_progress.Done = done;
    m_progress.Total = total;
    ++m_version;
}

void TJobContext::SetDone(qint64 done) {
    const QMutexLocker lock(&m_mutex);
    if (done == m_progress.Done)
        return;
    m_progress.Done = done;
    ++m_version;
}

void TJobContext::SetWords(const QString &words, bool busy) {
    const QMutexLocker lock(&m_mutex);
    if (words == m_progress.Words && busy == m_progress.Busy)
        return;
    m_progress.Words = words;
    m_progress.Busy = busy;
    ++m_version;
}

void TJobContext::SetOperation(const QString &operationText) {
    const QMutexLocker lock(&m_mutex);
    if (operationText == m_progress.Operation)
        return;
    m_progress.Operation = operationText;
    ++m_version;
}

TJobProgress TJobContext::Progress() const {
    const QMutexLocker lock(&m_mutex);
    return m_progress;
}

std::optional<TJobProgress> TJobContext::ProgressSince(quint64 &seenVersion) const {
    const QMutexLocker lock(&m_mutex);
    if (m_version == seenVersion)
        return std::nullopt;
    // Moved under the same lock as the copy, so version and progress belong together. Several
    // reports between two polls arrive as one, the latest.
    seenVersion = m_version;
    return m_progress;
}

namespace {

std::function<void(TJobContext &)> &StepHook() {
    static std::function<void(TJobContext &)> hook;
    return hook;
}

} // namespace

void TJobContext::SetStepHook(std::function<void(TJobContext &context)> hook) {
    StepHook() = std::move(hook);
}

TProgressFunction TJobContext::ProgressProtocol() {
    return [this, start = ProgressStart()](const QString &action, const QString &operationText,
                                           qint32 min, qint32 max, qint32 position) {
        if (action == start) {
            SetOperation(operationText);
            // Min 10, max 60 and position 25 give 15 done of 50. Widening before the subtraction
            // keeps extreme 32-bit values from overflowing; a max below min gives total 0, which
            // means not known.
            SetProgress(qint64(position) - min, std::max<qint64>(0, qint64(max) - min));
            if (const auto &hook = StepHook())
                hook(*this);
        }
        // Answered for every action, not only for "start".
        return !CancelRequested();
    };
}

TProgressWordsFunction TJobContext::WordsProtocol() {
    return [this](const QString &words, bool busy) { SetWords(words, busy); };
}

TJob::TJob(QObject *parent)
    : QObject(parent)
    , m_progressTimer(this) {
    m_progressTimer.setInterval(ProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &TJob::DeliverProgress);
}

TJob::~TJob() {
    CancelAndJoin();
}

void TJob::Start() {
    Q_ASSERT_X(m_state == TState::Idle, "TJob::Start", "a job runs once");
    // The assertion is gone in release builds; there a second Start() does nothing.
    if (m_state != TState::Idle)
        return;
    m_state = TState::Running;
    m_thread.reset(QThread::create([this] {
        YieldToInteractiveThreads();
        // An exception must not end the program from a thread of its own: it is handed to
        // the owner's side, which decides where to throw it again.
        try {
            Run(m_context);
        } catch (...) {
            m_failure = std::current_exception();
        }
    }));
    m_thread->setObjectName(objectName().isEmpty() ? QString::fromLatin1(metaObject()->className())
                                                   : objectName());
    // Queued to this job's thread: emitted by the worker as it ends.
    connect(m_thread.get(), &QThread::finished, this, &TJob::WorkEnded);
    m_progressTimer.start();
    m_thread->start();
}

void TJob::Wait() {
    Q_ASSERT_X(QThread::currentThread() == thread(), "TJob::Wait", "called off the job's thread");
    if (m_state != TState::Running)
        return;
    // A wait that times out returns false, which paces the progress while no event loop runs the
    // timer.
    while (!m_thread->wait(QDeadlineTimer(ProgressIntervalMs)))
        DeliverProgress();
    // Called directly, since the queued notice cannot arrive while this thread processes no
    // events.
    WorkEnded();
}

void TJob::RethrowFailure() const {
    if (Failed())
        std::rethrow_exception(m_failure);
}

void TJob::CancelAndJoin() {
    // No thread exists when the job was never started.
    if (!m_thread)
        return;
    if (m_state == TState::Running)
        m_context.RequestCancel();
    m_thread->wait();
}

void TJob::DeliverProgress() {
    // Both versions begin at 0, so nothing is emitted before the first report that changes
    // something.
    if (std::optional<TJobProgress> progress = m_context.ProgressSince(m_shownVersion)) {
        m_shown = std::move(*progress);
        Q_EMIT ProgressChanged(m_shown);
    }
}

void TJob::WorkEnded() {
    // Wait() may have delivered the end before the queued notice of it arrives.
    if (m_state != TState::Running)
        return;
    // Joins the thread: what the work wrote is visible from here on.
    m_thread->wait();
    m_progressTimer.stop();
    // Delivers what the work reported after the last timer tick, so the final progress comes
    // before Finished.
    DeliverProgress();
    // Set before the signal, so that receivers of Finished can already read the result or the
    // failure.
    m_state = TState::Finished;
    Q_EMIT Finished();
}
