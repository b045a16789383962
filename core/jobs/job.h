// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/lists/progress.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QThread;

// How far a job has come, in the job's own unit (rows, bytes, folders).
struct TJobProgress {
    qint64 Done = 0;
    qint64 Total = 0; // 0 while not known
    // The bar shows only that work goes on, not how far it is.
    bool Busy = false;
    // The lines under the bar that tell what the job is doing ("\n" between lines).
    QString Words;
    // The operation of the job's present phase (the flush after a copy); empty: the one the job
    // was started for.
    QString Operation;

    // The whole percentage done, truncated; 0 while the total is not known.
    int Percent() const;

    friend bool operator==(const TJobProgress &, const TJobProgress &) = default;
};
Q_DECLARE_METATYPE(TJobProgress)

// What a job's work shares with the job's owner. The work reports its progress and looks for a
// cancel through it; every function may be called from any thread. A report only stores what
// it is given: the owner's side fetches it when it next shows progress, so a step costs one
// uncontended lock and never an event.
class TJobContext {
public:
    // One relaxed atomic load: cheap enough to ask at every step.
    bool CancelRequested() const noexcept {
        return m_cancel.load(std::memory_order_relaxed) || (m_cancelAlso && m_cancelAlso());
    }
    void RequestCancel() noexcept { m_cancel.store(true, std::memory_order_relaxed); }
    // A second source of the cancel, asked at every check from the worker: it must be cheap and
    // safe from any thread (a command line's stop signal). Set before the work starts.
    void CancelAlsoWhen(std::function<bool()> asked) { m_cancelAlso = std::move(asked); }

    void SetProgress(qint64 done, qint64 total);
    void SetDone(qint64 done);
    void SetWords(const QString &words, bool busy = false);
    void SetOperation(const QString &operationText);

    TJobProgress Progress() const;
    // The progress when it changed since the version seen, which then moves on to it.
    std::optional<TJobProgress> ProgressSince(quint64 &seenVersion) const;

    // For work that still speaks the step protocol: a "start" step sets the operation and the
    // progress (position - min done of max - min) and answers false once a cancel is asked for;
    // "stop" changes nothing. The words function sets the words. Both live as long as the job.
    TProgressFunction ProgressProtocol();
    TProgressWordsFunction WordsProtocol();

    // For tests: called on the worker at every "start" step of the step protocol, before the
    // cancel is looked at, so that a test can ask for a cancel at a step of its choice, as a user
    // might. Set it while no job runs; an empty function removes it.
    static void SetStepHook(std::function<void(TJobContext &context)> hook);

private:
    std::atomic<bool> m_cancel{false};
    std::function<bool()> m_cancelAlso;
    mutable QMutex m_mutex;
    TJobProgress m_progress;
    quint64 m_version = 0;
};

// A long operation whose work runs on a worker thread, with progress, a cancel and a result.
//
// Each job runs on a thread of its own, made by Start() and joined when the work ends. The jobs
// are a few long operations, one at a time, that mostly wait for the disk: in a shared pool such
// a job would hold a thread that other work queues behind, and a job's own thread is exactly
// what its destruction has to join. Starting a thread costs far less than the shortest job.
//
// Everything but the work belongs to the thread that made the job (the user-interface thread,
// or the command line's only thread): ProgressChanged comes there, at most every
// ProgressIntervalMs and only when something changed, however many steps the work reports;
// Finished comes there once, after the work has ended, when the result is readable. Nothing of
// the job processes events inside the work or posts an event per step. A receiver that wants to
// destroy the job from one of its signals uses deleteLater().
class TJob : public QObject {
    Q_OBJECT

public:
    static constexpr int ProgressIntervalMs = 25;

    explicit TJob(QObject *parent = nullptr);
    // A job destroyed while its work runs asks it to cancel and waits until it has ended;
    // Finished is not delivered then.
    ~TJob() override;
    TJob(const TJob &) = delete;
    TJob &operator=(const TJob &) = delete;

    // Runs the work on a worker thread; once. ProgressChanged and Finished need the owning
    // thread's event loop, or Wait().
    void Start();
    // Asks the work to stop at its next check; the work decides what it leaves done. Safe from
    // any thread and any number of times; before Start() the work sees it at its first check,
    // after the work has ended it changes nothing.
    void RequestCancel() { m_context.RequestCancel(); }
    // The work also stops when this says so, seen at its every check; set before Start().
    void CancelAlsoWhen(std::function<bool()> asked) { m_context.CancelAlsoWhen(std::move(asked)); }
    bool CancelRequested() const { return m_context.CancelRequested(); }

    // Blocks until the work has ended and then delivers Finished, unless it was delivered
    // before; meanwhile delivers ProgressChanged at the usual pace. Everything happens on the
    // calling thread, which must be the job's, and no event is processed. Returns at once
    // when the job was not started.
    void Wait();

    bool IsStarted() const { return m_state != TState::Idle; }
    // Started, and Finished not delivered yet.
    bool IsRunning() const { return m_state == TState::Running; }
    // Finished delivered.
    bool IsFinished() const { return m_state == TState::Finished; }

    // The progress that ProgressChanged delivered last.
    TJobProgress Progress() const { return m_shown; }

    // Whether the work ended by an exception instead of returning: a failure no caller could go
    // on from. RethrowFailure() throws it again on the owner's side (inside the window's error
    // guard, so that it is shown like every escaped error); nothing when there was none.
    bool Failed() const { return IsFinished() && m_failure != nullptr; }
    void RethrowFailure() const;

Q_SIGNALS:
    void ProgressChanged(const TJobProgress &progress);
    void Finished();

protected:
    // The work, on the worker thread. It reports and looks for a cancel through context only
    // and touches nothing else of the job but its own inputs and result.
    virtual void Run(TJobContext &context) = 0;

    // Asks the work to cancel and waits until it has ended. A derived class whose work uses its
    // own members calls it first thing in its destructor: by the time ~TJob runs they are gone.
    void CancelAndJoin();

private:
    enum class TState { Idle, Running, Finished };

    void DeliverProgress();
    void WorkEnded();

    TJobContext m_context;
    std::unique_ptr<QThread> m_thread;
    QTimer m_progressTimer;
    quint64 m_shownVersion = 0;
    TJobProgress m_shown;
    // Set by the worker; read only after it was joined.
    std::exception_ptr m_failure;
    TState m_state = TState::Idle;
};

// A job whose work is a function that returns the job's result.
template <typename R>
class TJobOf final : public TJob {
public:
    using TWork = std::function<R(TJobContext &context)>;

    explicit TJobOf(TWork work, QObject *parent = nullptr)
        : TJob(parent)
        , m_work(std::move(work)) {}
    ~TJobOf() override { CancelAndJoin(); }

    // Once Finished has been delivered, the work's result, unless the work failed.
    bool HasResult() const { return IsFinished() && m_result.has_value(); }
    const R &Result() const {
        Q_ASSERT(HasResult());
        return *m_result;
    }
    // The same, moved out of the job, for a result too large to copy: once.
    R TakeResult() {
        Q_ASSERT(HasResult());
        return std::move(*m_result);
    }

protected:
    void Run(TJobContext &context) override { m_result.emplace(m_work(context)); }

private:
    TWork m_work;
    std::optional<R> m_result;
};
