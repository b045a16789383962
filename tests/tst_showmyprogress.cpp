// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/showmyprogress.h"
#include "core/jobs/job.h"
#include "core/platform/errors.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

const QString Caption = QStringLiteral("Текущая операция: ");
const QString DrawText = QStringLiteral("формирование случайного списка.");
const QString CopyText = QStringLiteral("запись выбранных файлов в конечную папку.");
const QString Question = QStringLiteral("Вы действительно хотите прекратить выполнение операции ?");
const QString FlushText = QStringLiteral("запись данных на устройство.");
const QString Stopping = QStringLiteral("Операция прекращается...");
const QString CopyWords = QStringLiteral("Файл 7 из 10: 7 из 10 МБ");
const QString FlushWords = QStringLiteral("Осталось записать 12 МБ");

// What a job reports at one of its steps.
struct TStep {
    TStep(qint64 done, qint64 total, const QString &words, bool busy = false,
          const QString &operation = QString())
        : Done(done)
        , Total(total)
        , Words(words)
        , Busy(busy)
        , Operation(operation) {}

    qint64 Done;
    qint64 Total;
    QString Words;
    bool Busy;
    // Empty: the operation the job was started for.
    QString Operation;
};

// Copying, and then writing to the device.
QList<TStep> TwoPhases() {
    return {{7, 10, CopyWords}, {10, 10, FlushWords, true, FlushText}};
}

} // namespace

class TestShowMyProgress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstProgressShowsTheWindowAndDisablesTheOwner();
    void percent_data();
    void percent();
    void barAndCaptionAreTouchedOnlyOnChange();
    void cancelConfirmedIsSeenByTheJobsNextCheck();
    void answeringNoChangesNothing();
    void yesSurvivesActivationComingBack();
    void finishWithNoJobWatched_data();
    void finishWithNoJobWatched();
    void closeBoxHidesNothingAndCancelsNothing();
    void inactiveWindowFollowsTheJob();
    void ownerEnabledAfterAHandlerFails_data();
    void ownerEnabledAfterAHandlerFails();
    void ownerCannotCloseDuringAnOperation();

    void watchedJobIsShownUntilItFinishes();
    void cancelWatchedJob_data();
    void cancelWatchedJob();
    void jobEndingWhileTheQuestionIsOpen();
    void watchedJobDestroyed();
    void finishedJobIsNotShown();

private:
    TForm1 &Form() { return *m_window->form; }
    TFShowMyProgress &Progress() { return m_window->form->ProgressWindow(); }
    QProgressBar *Bar() { return Progress().findChild<QProgressBar *>(QStringLiteral("Progress")); }
    QPushButton *CancelButton() {
        return Progress().findChild<QPushButton *>(QStringLiteral("ButCancel"));
    }
    // Another window of the program takes activation, as a message box over the progress
    // window does.
    void ActivateOtherWindow() {
        m_other.show();
        m_other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_other));
    }

    // A job that reports the steps in turn and waits for the test after each; it looks for a
    // cancel only then, and returns how many steps it completed before it saw one.
    void MakeJob(const QList<TStep> &steps = TwoPhases()) {
        m_job = std::make_unique<TJobOf<int>>([this, steps](TJobContext &context) {
            int completed = 0;
            for (const TStep &step : steps) {
                if (!step.Operation.isEmpty())
                    context.SetOperation(step.Operation);
                context.SetProgress(step.Done, step.Total);
                context.SetWords(step.Words, step.Busy);
                m_stepReached.release();
                m_go.tryAcquire(1, 10000);
                if (context.CancelRequested())
                    return completed;
                ++completed;
            }
            return completed;
        });
    }
    // Watches the job with the main window as owner and counts the calls of the callback,
    // noting what the window and the owner showed at the call.
    void WatchJob(const QString &operationText = CopyText) {
        Progress().Watch(*m_job, operationText, &Form(), [this] {
            ++m_finishedCalls;
            m_shownAtFinish = Progress().isVisible();
            m_ownerEnabledAtFinish = Form().isEnabled();
            m_resultAtFinish = m_job->HasResult() ? m_job->Result() : -1;
        });
    }
    void StartWatching(const QList<TStep> &steps = TwoPhases(),
                       const QString &operationText = CopyText) {
        MakeJob(steps);
        m_job->Start();
        WatchJob(operationText);
    }
    bool AwaitStep() { return m_stepReached.tryAcquire(1, 10000); }

    std::unique_ptr<TTempCurrentDir> m_dir;
    std::unique_ptr<TTestWindow> m_window;
    QWidget m_other;

    QSemaphore m_stepReached;
    QSemaphore m_go;
    std::unique_ptr<TJobOf<int>> m_job;
    int m_finishedCalls = 0;
    bool m_shownAtFinish = false;
    bool m_ownerEnabledAtFinish = false;
    int m_resultAtFinish = -1;
};

void TestShowMyProgress::init() {
    m_dir = std::make_unique<TTempCurrentDir>();
    m_window = std::make_unique<TTestWindow>();
    Form().show();
    Form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Form()));
}

void TestShowMyProgress::cleanup() {
    // A job that a failed check left waiting goes on to its end.
    m_go.release(16);
    m_job.reset();
    m_stepReached.acquire(m_stepReached.available());
    m_go.acquire(m_go.available());
    m_finishedCalls = 0;
    m_resultAtFinish = -1;
    m_other.hide();
    m_window.reset();
    m_dir.reset();
}

void TestShowMyProgress::firstProgressShowsTheWindowAndDisablesTheOwner() {
    QVERIFY(Progress().isHidden());
    QCOMPARE(Progress().windowTitle(), QStringLiteral("Выполняется..."));
    QCOMPARE(CancelButton()->text(), QStringLiteral("Отменить"));
    QVERIFY(!CancelButton()->icon().isNull());

    StartWatching({{3, 10, QStringLiteral("a.mp3")}, {7, 10, QStringLiteral("b.mp3")}}, DrawText);
    QVERIFY(Progress().isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&Progress()));
    QVERIFY(!Form().isEnabled());
    // Not a child of the owner: disabling the owner leaves it usable.
    QVERIFY(Progress().isEnabled());
    QVERIFY(CancelButton()->isEnabled());
    QCOMPARE(Progress().windowTitle(), Caption + DrawText);
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Bar()->text(), QStringLiteral("30%"));

    m_go.release();
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Bar()->text(), QStringLiteral("70%"));
    m_go.release();
    QTRY_COMPARE(m_finishedCalls, 1);
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
    // The caption keeps the last operation's text until the next operation shows.
    QCOMPARE(Progress().windowTitle(), Caption + DrawText);

    m_job.reset();
    StartWatching({{1, 4, QStringLiteral("c.mp3")}});
    QVERIFY(QTest::qWaitForWindowActive(&Progress()));
    QCOMPARE(Progress().windowTitle(), Caption + CopyText);
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Bar()->text(), QStringLiteral("25%"));
    m_go.release();
    QTRY_COMPARE(m_finishedCalls, 2);
}

void TestShowMyProgress::percent_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    const qint64 top = std::numeric_limits<qint64>::max();
    QTest::newRow("total not known") << qint64(0) << qint64(0) << 0;
    QTest::newRow("total not known, some done") << qint64(5) << qint64(0) << 0;
    QTest::newRow("done beyond total") << qint64(15) << qint64(10) << 100;
    QTest::newRow("done below nothing") << qint64(-3) << qint64(10) << 0;
    QTest::newRow("truncated, not rounded") << qint64(2) << qint64(3) << 66;
    QTest::newRow("one of two rows") << qint64(1) << qint64(2) << 50;
    QTest::newRow("last step of 100 files") << qint64(100) << qint64(101) << 99;
    QTest::newRow("at total") << qint64(1000) << qint64(1000) << 100;
    QTest::newRow("bytes past 32 bits") << qint64(3'000'000'000) << qint64(6'000'000'000) << 50;
    QTest::newRow("largest total") << top - 1 << top << 99;
}

void TestShowMyProgress::percent() {
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    // The words tell when the step has been shown, whatever its percentage.
    StartWatching({{done, total, QStringLiteral("row")}});
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Progress().Words(), QStringLiteral("row"));
    QCOMPARE(Bar()->text(), QString::number(percent) + u'%');
}

void TestShowMyProgress::barAndCaptionAreTouchedOnlyOnChange() {
    QSignalSpy caption(&Progress(), &QWidget::windowTitleChanged);
    StartWatching({{0, 1000, QStringLiteral("first")}}, DrawText);
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Progress().Words(), QStringLiteral("first"));

    // Reports one after another, as a fast job's are delivered; the work waits meanwhile and
    // delivers nothing of its own.
    QSignalSpy bar(Bar(), &QProgressBar::valueChanged);
    TJobProgress progress{0, 1000, false, QStringLiteral("first"), QString()};
    for (qint64 done = 1; done <= 1000; ++done) {
        progress.Done = done;
        Q_EMIT m_job->ProgressChanged(progress);
    }
    QCOMPARE(Bar()->text(), QStringLiteral("100%"));
    QCOMPARE(bar.count(), 100);
    QCOMPARE(caption.count(), 1);
}

void TestShowMyProgress::cancelConfirmedIsSeenByTheJobsNextCheck() {
    StartWatching();
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Bar()->text(), QStringLiteral("70%"));
    m_window->dialogs->ConfirmAnswers.enqueue(true);
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    QCOMPARE(m_window->dialogs->Questions(), QStringList{Question});
    QVERIFY(m_job->CancelRequested());
    // The step during which the user confirmed goes on to its end.
    QVERIFY(Progress().isVisible());
    QVERIFY(!Form().isEnabled());

    m_go.release();
    QTRY_COMPARE(m_finishedCalls, 1);
    // The job left at its check, before its next step.
    QCOMPARE(m_resultAtFinish, 0);
    QCOMPARE(m_stepReached.available(), 0);
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
    QCOMPARE(Bar()->text(), QStringLiteral("70%"));

    // The next operation starts afresh.
    m_job.reset();
    StartWatching({{1, 10, QStringLiteral("c.mp3")}}, DrawText);
    QCOMPARE(Bar()->text(), QStringLiteral("0%"));
    QVERIFY(CancelButton()->isEnabled());
    QVERIFY(Progress().isVisible());
    QVERIFY(!Form().isEnabled());
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Progress().Words(), QStringLiteral("c.mp3"));
    QCOMPARE(Bar()->text(), QStringLiteral("10%"));
    QVERIFY(!m_job->CancelRequested());
    m_go.release();
    QTRY_COMPARE(m_finishedCalls, 2);
    QCOMPARE(m_resultAtFinish, 1);
}

void TestShowMyProgress::answeringNoChangesNothing() {
    StartWatching();
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Progress().Words(), CopyWords);
    m_window->dialogs->ConfirmAnswers.enqueue(false);
    // A real question box takes activation and leaves nothing active when it closes.
    m_window->dialogs->WhileShown = [this](const TScriptedDialogs::Shown &) {
        ActivateOtherWindow();
        m_other.hide();
    };
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    m_window->dialogs->WhileShown = nullptr;
    QCOMPARE(m_window->dialogs->Questions().size(), 1);
    QVERIFY(!m_job->CancelRequested());
    QVERIFY(CancelButton()->isEnabled());
    QCOMPARE(Progress().Words(), CopyWords);
    QVERIFY(Progress().isVisible());
    QVERIFY(!Form().isEnabled());

    // The job goes on, and the window follows it with activation or without.
    m_go.release();
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Progress().windowTitle(), Caption + FlushText);
    QCOMPARE(Progress().Words(), FlushWords);
    m_go.release();
    QTRY_COMPARE(m_finishedCalls, 1);
    QCOMPARE(m_resultAtFinish, 2);
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::yesSurvivesActivationComingBack() {
    // The question box took activation; another window of the program still has it when the
    // answer comes, and activation then comes back to the progress window.
    StartWatching();
    QVERIFY(AwaitStep());
    m_window->dialogs->ConfirmAnswers.enqueue(true);
    m_window->dialogs->WhileShown = [this](const TScriptedDialogs::Shown &) {
        ActivateOtherWindow();
    };
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    m_window->dialogs->WhileShown = nullptr;
    m_other.hide();
    Progress().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Progress()));
    QVERIFY(m_job->CancelRequested());
    QVERIFY(!CancelButton()->isEnabled());
    QCOMPARE(Progress().Words(), Stopping);

    m_go.release();
    QTRY_COMPARE(m_finishedCalls, 1);
    QCOMPARE(m_resultAtFinish, 0);
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::finishWithNoJobWatched_data() {
    QTest::addColumn<bool>("afterCancel");
    QTest::newRow("no operation before") << false;
    QTest::newRow("after a cancelled job") << true;
}

void TestShowMyProgress::finishWithNoJobWatched() {
    // What the main window does to recover from a failed handler.
    QFETCH(bool, afterCancel);
    if (afterCancel) {
        StartWatching();
        QVERIFY(AwaitStep());
        m_window->dialogs->ConfirmAnswers.enqueue(true);
        QTest::mouseClick(CancelButton(), Qt::LeftButton);
        m_go.release();
        QTRY_COMPARE(m_finishedCalls, 1);
    }
    const qsizetype questions = m_window->dialogs->Questions().size();
    QVERIFY(Progress().isHidden());
    // With no job there is nothing to cancel, and nothing to ask.
    Progress().ButCancelClick();
    QCOMPARE(m_window->dialogs->Questions().size(), questions);

    Form().setEnabled(false);
    Progress().Finish(&Form());
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
    QVERIFY(Form().close());
}

void TestShowMyProgress::closeBoxHidesNothingAndCancelsNothing() {
    StartWatching();
    QVERIFY(QTest::qWaitForWindowActive(&Progress()));
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Bar()->text(), QStringLiteral("70%"));
    QVERIFY(!Progress().close());
    QVERIFY(Progress().isVisible());
    QVERIFY(Progress().IsWatching());
    QVERIFY(!m_job->CancelRequested());
    QVERIFY(m_window->dialogs->Questions().isEmpty());
    QVERIFY(!Form().isEnabled());

    m_go.release();
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Progress().windowTitle(), Caption + FlushText);
    m_go.release();
    QTRY_COMPARE(m_finishedCalls, 1);
    QCOMPARE(m_resultAtFinish, 2);
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::inactiveWindowFollowsTheJob() {
    StartWatching();
    QVERIFY(QTest::qWaitForWindowActive(&Progress()));
    QVERIFY(AwaitStep());
    // The user goes to another application: no window of the program is active.
    ActivateOtherWindow();
    m_other.hide();
    QVERIFY(!Progress().isActiveWindow());

    m_go.release();
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Progress().windowTitle(), Caption + FlushText);
    QCOMPARE(Progress().Words(), FlushWords);
    QVERIFY(Progress().IsBusy());
    // Showing progress takes no activation from the other application.
    QVERIFY(!Progress().isActiveWindow());
    QVERIFY(!Form().isEnabled());
    m_go.release();
    QTRY_COMPARE(m_finishedCalls, 1);
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::ownerEnabledAfterAHandlerFails_data() {
    QTest::addColumn<bool>("whileRunning");
    QTest::newRow("in the job's callback") << false;
    QTest::newRow("while the job runs") << true;
}

void TestShowMyProgress::ownerEnabledAfterAHandlerFails() {
    QFETCH(bool, whileRunning);
    const QStringList error{QStringLiteral("Unable to write to x.m3u.")};
    const auto fail = [this] {
        Form().Guarded([] { throw EWriteError(QStringLiteral("Unable to write to x.m3u")); });
    };
    MakeJob();
    m_job->Start();
    if (whileRunning) {
        WatchJob();
        QVERIFY(AwaitStep());
        fail();
        QCOMPARE(m_window->dialogs->Errors(), error);
        // The job still runs: the window stays, and the owner stays disabled until its end.
        QVERIFY(Progress().IsWatching());
        QVERIFY(Progress().isVisible());
        QVERIFY(!Form().isEnabled());
        QVERIFY(!Form().close());
    } else {
        Progress().Watch(*m_job, CopyText, &Form(), [this, fail] {
            ++m_finishedCalls;
            fail();
        });
    }
    m_go.release(2);
    QTRY_COMPARE(m_finishedCalls, 1);
    QCOMPARE(m_window->dialogs->Errors(), error);
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::ownerCannotCloseDuringAnOperation() {
    StartWatching();
    QVERIFY(AwaitStep());
    QVERIFY(!Form().close());
    QVERIFY(Form().isVisible());
    // Not even once the progress window was asked to close.
    QVERIFY(!Progress().close());
    QVERIFY(!Form().close());
    m_go.release(2);
    QTRY_COMPARE(m_finishedCalls, 1);
    QVERIFY(Form().close());
}

void TestShowMyProgress::watchedJobIsShownUntilItFinishes() {
    MakeJob();
    m_job->Start();
    WatchJob();
    QVERIFY(Progress().IsWatching());
    QVERIFY(Progress().isVisible());
    QVERIFY(!Form().isEnabled());
    QVERIFY(Progress().isEnabled());
    QCOMPARE(Progress().windowTitle(), Caption + CopyText);

    QVERIFY(AwaitStep());
    QTRY_COMPARE(Bar()->text(), QStringLiteral("70%"));
    QCOMPARE(Progress().Words(), CopyWords);
    QVERIFY(!Progress().IsBusy());
    // Neither window closes while the job runs.
    QVERIFY(!Form().close());
    QVERIFY(!Progress().close());
    QVERIFY(Progress().isVisible());

    // The second phase names its own operation and shows only that work goes on.
    m_go.release();
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Progress().windowTitle(), Caption + FlushText);
    QVERIFY(Progress().IsBusy());
    QCOMPARE(Progress().Words(), FlushWords);
    QCOMPARE(m_finishedCalls, 0);

    m_go.release();
    QTRY_COMPARE(m_finishedCalls, 1);
    QVERIFY(!m_shownAtFinish);
    QVERIFY(m_ownerEnabledAtFinish);
    QCOMPARE(m_resultAtFinish, 2);
    QVERIFY(!Progress().IsWatching());
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
    QVERIFY(m_window->dialogs->Questions().isEmpty());
    QVERIFY(Form().close());
}

void TestShowMyProgress::cancelWatchedJob_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("escape");
    QTest::newRow("Yes: the job is asked to stop") << true << false;
    QTest::newRow("No: the job goes on") << false << false;
    QTest::newRow("Escape asks too, Yes") << true << true;
    QTest::newRow("Escape asks too, No") << false << true;
}

void TestShowMyProgress::cancelWatchedJob() {
    QFETCH(bool, yes);
    QFETCH(bool, escape);
    MakeJob();
    m_job->Start();
    WatchJob();
    QVERIFY(AwaitStep());
    QTRY_COMPARE(Bar()->text(), QStringLiteral("70%"));

    m_window->dialogs->ConfirmAnswers.enqueue(yes);
    if (escape)
        QTest::keyClick(&Progress(), Qt::Key_Escape);
    else
        QTest::mouseClick(CancelButton(), Qt::LeftButton);
    QCOMPARE(m_window->dialogs->Questions(), QStringList{Question});
    QCOMPARE(m_job->CancelRequested(), yes);
    QCOMPARE(CancelButton()->isEnabled(), !yes);
    QCOMPARE(Progress().Words(), yes ? Stopping : CopyWords);
    // The work has not ended yet: the window stays, and the owner stays disabled.
    QTest::qWait(4 * TJob::ProgressIntervalMs);
    QVERIFY(Progress().isVisible());
    QVERIFY(!Form().isEnabled());
    QCOMPARE(m_finishedCalls, 0);

    m_go.release();
    if (!yes) {
        QVERIFY(AwaitStep());
        m_go.release();
    }
    QTRY_COMPARE(m_finishedCalls, 1);
    QCOMPARE(m_resultAtFinish, yes ? 0 : 2);
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
    QVERIFY(CancelButton()->isEnabled());
    QCOMPARE(m_window->dialogs->Questions().size(), 1);
}

void TestShowMyProgress::jobEndingWhileTheQuestionIsOpen() {
    // The work ends while the user reads the question: the window waits for the answer, and a
    // Yes then has nothing left to cancel.
    MakeJob();
    m_job->Start();
    WatchJob();
    QVERIFY(AwaitStep());
    bool shownWhileAsked = false;
    m_window->dialogs->ConfirmAnswers.enqueue(true);
    m_window->dialogs->WhileShown = [this, &shownWhileAsked](const TScriptedDialogs::Shown &) {
        QSignalSpy finished(m_job.get(), &TJob::Finished);
        m_go.release();
        QVERIFY(AwaitStep());
        m_go.release();
        QVERIFY(finished.wait());
        shownWhileAsked = Progress().isVisible() && !Form().isEnabled() && m_finishedCalls == 0;
    };
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    m_window->dialogs->WhileShown = nullptr;
    QVERIFY(shownWhileAsked);
    QCOMPARE(m_finishedCalls, 1);
    QCOMPARE(m_resultAtFinish, 2);
    QVERIFY(!m_job->CancelRequested());
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::watchedJobDestroyed() {
    // A job destroyed while it runs ends the watch; the caller's callback, which would read
    // its result, does not run.
    MakeJob();
    m_job->Start();
    WatchJob();
    QVERIFY(AwaitStep());
    // This work looks for the cancel only between its phases: let it on to them.
    m_go.release(2);
    m_job.reset();
    QVERIFY(!Progress().IsWatching());
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
    QCOMPARE(m_finishedCalls, 0);
    QVERIFY(Form().close());
}

void TestShowMyProgress::finishedJobIsNotShown() {
    TJobOf<int> job([](TJobContext &) { return 5; });
    job.Start();
    job.Wait();
    int calls = 0;
    Progress().Watch(job, CopyText, &Form(), [&calls] { ++calls; });
    QCOMPARE(calls, 1);
    QVERIFY(!Progress().IsWatching());
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
}

QTEST_MAIN(TestShowMyProgress)
#include "tst_showmyprogress.moc"
