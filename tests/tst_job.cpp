// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/jobs/job.h"
#include "core/platform/errors.h"
#include "core/platform/ioresult.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <limits>
#include <memory>

namespace {

// Stops a job's work where the test wants it: the work tells that it got there and waits for
// the test to let it go on. The wait gives up after a while, so that a failed check that leaves
// a job waiting cannot hang the test run.
struct TGate {
    QSemaphore Reached;
    QSemaphore Go;

    void Pass() {
        Reached.release();
        Go.tryAcquire(1, 10000);
    }
    bool AwaitReached() { return Reached.tryAcquire(1, 10000); }
};

// Steps of a job that stops at pauseAt (none: -1; steps: after the last) and looks for a cancel
// before every step; returns the steps made.
TJobOf<int>::TWork Steps(int steps, int pauseAt, TGate &gate) {
    return [steps, pauseAt, &gate](TJobContext &context) {
        for (int step = 0; step < steps; ++step) {
            if (step == pauseAt)
                gate.Pass();
            if (context.CancelRequested())
                return step;
            context.SetProgress(step + 1, steps);
        }
        if (pauseAt == steps)
            gate.Pass();
        return steps;
    };
}

} // namespace

class TestJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void percent_data();
    void percent();
    void stepProtocolFeedsTheProgress();
    void ioResult();

    void progressIsCoalesced();
    void progressComesNoOftenerThanTheInterval();
    void cancel_data();
    void cancel();
    void finishedOnceWithTheResult();
    void workThatThrowsFinishesWithItsFailure();
    void destroyingARunningJobCancelsAndJoins();
    void waitRunsNoEventLoop();
};

void TestJob::percent_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    const qint64 top = std::numeric_limits<qint64>::max();
    QTest::newRow("total not known") << qint64(5) << qint64(0) << 0;
    QTest::newRow("truncated, not rounded") << qint64(2) << qint64(3) << 66;
    QTest::newRow("done beyond the total") << qint64(12) << qint64(10) << 100;
    QTest::newRow("done below zero") << qint64(-4) << qint64(10) << 0;
    QTest::newRow("bytes beyond 32 bits")
        << qint64(3) * 1024 * 1024 * 1024 << qint64(12) * 1024 * 1024 * 1024 << 25;
    QTest::newRow("last byte of the largest total") << top - 1 << top << 99;
    QTest::newRow("all of the largest total") << top << top << 100;
}

void TestJob::percent() {
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE((TJobProgress{done, total, false, {}, {}}.Percent()), percent);
}

void TestJob::stepProtocolFeedsTheProgress() {
    TJobContext context;
    const TProgressFunction progress = context.ProgressProtocol();
    const TProgressWordsFunction words = context.WordsProtocol();
    const QString copying = QStringLiteral("запись выбранных файлов в конечную папку.");

    QVERIFY(progress(ProgressStart(), copying, 2, 12, 7));
    words(QStringLiteral("Файл 5 из 10"), true);
    QCOMPARE(context.Progress(),
             (TJobProgress{5, 10, true, QStringLiteral("Файл 5 из 10"), copying}));
    QVERIFY(progress(ProgressStop(), QString(), 0, 0, 0));
    QCOMPARE(context.Progress().Done, 5);
    QCOMPARE(context.Progress().Operation, copying);

    context.RequestCancel();
    QVERIFY(!progress(ProgressStart(), copying, 2, 12, 8));
    QCOMPARE(context.Progress().Done, 6);
}

void TestJob::ioResult() {
    const TIoError full = TIoError::FromErrno(QStringLiteral("/media/card/a.mp3"), ENOSPC);
    QCOMPARE(full.Path, QStringLiteral("/media/card/a.mp3"));
    QCOMPARE(full.Reason, qt_error_string(ENOSPC));
    QVERIFY(!full.Reason.isEmpty());
    QCOMPARE(full.Text(), QStringLiteral("/media/card/a.mp3: ") + qt_error_string(ENOSPC));

    const TResult<qint64> copied(qint64(4096));
    QVERIFY(copied.HasValue());
    QCOMPARE(*copied, 4096);
    const TResult<qint64> failed(full);
    QVERIFY(!failed);
    QCOMPARE(failed.Error(), full);
    QCOMPARE(failed.ValueOr(-1), -1);

    TResult<QStringList> names(QStringList{QStringLiteral("a.mp3")});
    names->append(QStringLiteral("b.mp3"));
    QCOMPARE(std::move(names).Value().size(), 2);

    QVERIFY(TResult<void>().HasValue());
    const TResult<void> refused(TIoError{QStringLiteral("/x"), qt_error_string(EACCES)});
    QVERIFY(!refused);
    QCOMPARE(refused.Error().Reason, qt_error_string(EACCES));
}

void TestJob::progressIsCoalesced() {
    // A million steps reported while the owner's thread takes no events: what the owner then
    // gets is the last of them, once, and no event per step waits behind it.
    constexpr int Steps = 1000000;
    TGate gate;
    TJobOf<int> job([&gate](TJobContext &context) {
        for (int step = 1; step <= Steps; ++step)
            context.SetProgress(step, Steps);
        context.SetWords(QStringLiteral("Готово: %1").arg(Steps));
        gate.Pass();
        return Steps;
    });
    QSignalSpy progress(&job, &TJob::ProgressChanged);
    QSignalSpy finished(&job, &TJob::Finished);
    job.Start();
    QVERIFY(gate.AwaitReached());

    QTRY_COMPARE(progress.count(), 1);
    // Several more intervals pass with nothing new to show.
    QTest::qWait(4 * TJob::ProgressIntervalMs);
    QCOMPARE(progress.count(), 1);
    const auto shown = progress.at(0).at(0).value<TJobProgress>();
    QCOMPARE(shown.Done, Steps);
    QCOMPARE(shown.Total, Steps);
    QCOMPARE(shown.Words, QStringLiteral("Готово: 1000000"));
    QCOMPARE(job.Progress(), shown);

    gate.Go.release();
    QVERIFY(finished.wait());
    QCOMPARE(progress.count(), 1);
}

void TestJob::progressComesNoOftenerThanTheInterval() {
    // Steps come all the time; the owner sees them at the interval, not faster.
    std::atomic<int> stepsMade = 0;
    TJobOf<int> job([&stepsMade](TJobContext &context) {
        int step = 0;
        while (!context.CancelRequested()) {
            context.SetProgress(++step, 0);
            stepsMade.store(step, std::memory_order_relaxed);
            QThread::usleep(50);
        }
        context.SetWords(QStringLiteral("Остановлено"));
        return step;
    });
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    connect(&job, &TJob::ProgressChanged, this,
            [&times, &clock] { times.append(clock.elapsed()); });
    QSignalSpy finished(&job, &TJob::Finished);
    job.Start();
    QTRY_VERIFY(times.size() >= 6);
    const QList<qint64> whileRunning = times;
    job.RequestCancel();
    QVERIFY(finished.wait());

    // The n-th delivery comes n intervals after the start at the earliest; a timer may come a
    // little early, and one that came late is followed by one that catches up.
    const qint64 atLast = whileRunning.last();
    QVERIFY2(
        whileRunning.size() <= atLast / (TJob::ProgressIntervalMs * 9 / 10) + 1,
        qPrintable(QStringLiteral("%1 deliveries in %2 ms").arg(whileRunning.size()).arg(atLast)));
    QVERIFY(stepsMade.load() > whileRunning.size());
    // The last state comes before Finished, however soon after the last interval.
    QCOMPARE(job.Progress().Done, job.Result());
    QCOMPARE(job.Progress().Words, QStringLiteral("Остановлено"));
}

void TestJob::cancel_data() {
    QTest::addColumn<int>("pauseAt"); // where the cancel comes: before that step
    QTest::addColumn<bool>("beforeStart");
    QTest::addColumn<int>("stepsMade");
    QTest::newRow("asked before the start") << -1 << true << 0;
    QTest::newRow("before the first step") << 0 << false << 0;
    QTest::newRow("in the middle") << 4 << false << 4;
    QTest::newRow("after the last step") << 10 << false << 10;
}

void TestJob::cancel() {
    QFETCH(int, pauseAt);
    QFETCH(bool, beforeStart);
    QFETCH(int, stepsMade);
    TGate gate;
    TJobOf<int> job(Steps(10, pauseAt, gate));
    QSignalSpy finished(&job, &TJob::Finished);
    if (beforeStart)
        job.RequestCancel();
    job.Start();
    if (!beforeStart) {
        QVERIFY(gate.AwaitReached());
        job.RequestCancel();
        job.RequestCancel();
        gate.Go.release();
    }
    QVERIFY(finished.wait());
    QVERIFY(job.CancelRequested());
    QCOMPARE(job.Result(), stepsMade);
    QCOMPARE(job.Progress().Done, stepsMade);

    // Asked once more after the end: nothing changes and nothing is delivered again.
    job.RequestCancel();
    QTest::qWait(2 * TJob::ProgressIntervalMs);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(job.Result(), stepsMade);
}

void TestJob::finishedOnceWithTheResult() {
    TGate gate;
    TJobOf<QStringList> job([&gate](TJobContext &context) {
        context.SetProgress(1, 2);
        gate.Pass();
        context.SetProgress(2, 2);
        return QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
    });
    QVERIFY(!job.IsStarted());
    int finishedCount = 0;
    QStringList seenInFinished;
    QThread *const owner = QThread::currentThread();
    bool allOnTheOwner = true;
    connect(&job, &TJob::ProgressChanged, this,
            [&] { allOnTheOwner &= QThread::currentThread() == owner; });
    connect(&job, &TJob::Finished, this, [&] {
        ++finishedCount;
        allOnTheOwner &= QThread::currentThread() == owner;
        QVERIFY(job.IsFinished());
        QVERIFY(job.HasResult());
        seenInFinished = job.Result();
        QCOMPARE(job.Progress().Done, 2);
    });
    job.Start();
    QVERIFY(job.IsRunning());
    QVERIFY(gate.AwaitReached());
    // The work is held up: the job is not finished however long the owner waits.
    QTest::qWait(2 * TJob::ProgressIntervalMs);
    QVERIFY(job.IsRunning());
    QVERIFY(!job.HasResult());
    QCOMPARE(finishedCount, 0);

    gate.Go.release();
    QTRY_COMPARE(finishedCount, 1);
    QCOMPARE(seenInFinished, (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    QVERIFY(allOnTheOwner);
    QVERIFY(!job.Failed());
    job.RethrowFailure();
    job.Wait();
    QTest::qWait(2 * TJob::ProgressIntervalMs);
    QCOMPARE(finishedCount, 1);
}

void TestJob::workThatThrowsFinishesWithItsFailure() {
    TJobOf<int> job([](TJobContext &context) -> int {
        context.SetProgress(1, 3);
        ThrowWriteError(QStringLiteral("/media/card/list.m3u"));
    });
    QSignalSpy finished(&job, &TJob::Finished);
    job.Start();
    QVERIFY(finished.wait());
    QCOMPARE(finished.count(), 1);
    QVERIFY(job.Failed());
    QVERIFY(!job.HasResult());
    QCOMPARE(job.Progress().Done, 1);
    try {
        job.RethrowFailure();
        QFAIL("the failure was not thrown again");
    } catch (const EWriteError &error) {
        QCOMPARE(error.Message(), QStringLiteral("Unable to write to /media/card/list.m3u"));
    }
}

void TestJob::destroyingARunningJobCancelsAndJoins() {
    // The work runs until it is cancelled and uses the job's own members (its function and
    // result) to the end: the sanitizer would see any use after the job is gone.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    TGate gate;
    int finishedCount = 0;
    {
        auto job = std::make_unique<TJobOf<int>>([ended, &gate](TJobContext &context) {
            gate.Reached.release();
            int step = 0;
            while (!context.CancelRequested())
                context.SetProgress(++step, 0);
            QThread::msleep(20);
            ended->store(true);
            return step;
        });
        connect(job.get(), &TJob::Finished, this, [&finishedCount] { ++finishedCount; });
        job->Start();
        QVERIFY(gate.AwaitReached());
        QVERIFY(!ended->load());
        job.reset();
        QVERIFY(ended->load());
    }
    QTest::qWait(2 * TJob::ProgressIntervalMs);
    QCOMPARE(finishedCount, 0);

    // Neither started nor finished: nothing to join.
    TJobOf<int> idle([](TJobContext &) { return 0; });
}

void TestJob::waitRunsNoEventLoop() {
    TJobOf<int> notStarted([](TJobContext &) { return 0; });
    notStarted.Wait();
    QVERIFY(!notStarted.IsFinished());

    // The work goes on only once the owner has been shown its first step: Wait() must deliver
    // progress while it blocks, or the work would wait in vain.
    QSemaphore shown;
    std::atomic<bool> sawOwnerShowIt = false;
    TJobOf<int> job([&shown, &sawOwnerShowIt](TJobContext &context) {
        context.SetProgress(1, 2);
        sawOwnerShowIt = shown.tryAcquire(1, 10000);
        context.SetProgress(2, 2);
        return 2;
    });
    QList<qint64> progressDone;
    int finishedCount = 0;
    connect(&job, &TJob::ProgressChanged, this, [&](const TJobProgress &progress) {
        progressDone.append(progress.Done);
        if (progress.Done == 1)
            shown.release();
    });
    connect(&job, &TJob::Finished, this, [&finishedCount] { ++finishedCount; });
    bool eventProcessed = false;
    QTimer::singleShot(0, this, [&eventProcessed] { eventProcessed = true; });

    job.Start();
    job.Wait();
    QVERIFY(!eventProcessed);
    QVERIFY(sawOwnerShowIt);
    QCOMPARE(progressDone, (QList<qint64>{1, 2}));
    QCOMPARE(finishedCount, 1);
    QVERIFY(job.IsFinished());
    QCOMPARE(job.Result(), 2);

    // The work's own notice of its end still comes through the event loop: it changes nothing.
    QTRY_VERIFY(eventProcessed);
    QTest::qWait(2 * TJob::ProgressIntervalMs);
    QCOMPARE(finishedCount, 1);
    QCOMPARE(progressDone.size(), 2);
}

QTEST_GUILESS_MAIN(TestJob)
#include "tst_job.moc"
