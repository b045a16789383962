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
#include <QTimer>

#include <limits>

namespace {

const QString Start = QStringLiteral("start");
const QString Stop = QStringLiteral("stop");
const QString DrawText = QStringLiteral("формирование случайного списка.");
const QString CopyText = QStringLiteral("запись выбранных файлов в конечную папку.");
const QString Question = QStringLiteral("Вы действительно хотите прекратить выполнение операции ?");
const QString FlushText = QStringLiteral("запись данных на устройство.");
const QString Stopping = QStringLiteral("Операция прекращается...");

} // namespace

class TestShowMyProgress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstStepShowsTheWindowAndDisablesTheOwner();
    void gauge_data();
    void gauge();
    void barAndCaptionAreTouchedOnlyOnChange();
    void cancelConfirmedIsSeenByTheNextStep();
    void answeringNoChangesNothing();
    void yesSurvivesActivationComingBack();
    void stopWhileHidden_data();
    void stopWhileHidden();
    void otherActionsActOnlyOnACancel_data();
    void otherActionsActOnlyOnACancel();
    void closeBoxHidesWithoutCancelling();
    void inactiveWindowSkipsTheUpdate();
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
    bool Step(qint32 position, qint32 max = 10, const QString &text = DrawText) {
        return Form().ShowProgress(Start, text, 0, max, position);
    }
    // "Отменить" is clicked while the next step processes messages.
    void ClickCancelDuringNextStep() {
        QTimer::singleShot(0, CancelButton(),
                           [this] { QTest::mouseClick(CancelButton(), Qt::LeftButton); });
    }
    // Another window of the program takes activation, as a message box over the progress
    // window does.
    void ActivateOtherWindow() {
        m_other.show();
        m_other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_other));
    }

    // A job in two phases, copying and then writing to the device, that waits for the test
    // before each phase ends; it looks for a cancel only between phases and returns how many
    // it completed.
    void MakeJob() {
        m_job = std::make_unique<TJobOf<int>>([this](TJobContext &context) {
            context.SetProgress(7, 10);
            context.SetWords(QStringLiteral("Файл 7 из 10\nb.mp3"));
            m_phaseReached.release();
            m_go.tryAcquire(1, 10000);
            if (context.CancelRequested())
                return 0;
            context.SetOperation(FlushText);
            context.SetProgress(10, 10);
            context.SetWords(QStringLiteral("Осталось записать 12 МБ"), true);
            m_phaseReached.release();
            m_go.tryAcquire(1, 10000);
            return 2;
        });
    }
    // Watches the job with the main window as owner and counts the calls of the callback,
    // noting what the window and the owner showed at the call.
    void WatchJob() {
        Progress().Watch(*m_job, CopyText, &Form(), [this] {
            ++m_finishedCalls;
            m_shownAtFinish = Progress().isVisible();
            m_ownerEnabledAtFinish = Form().isEnabled();
            m_resultAtFinish = m_job->HasResult() ? m_job->Result() : -1;
        });
    }
    bool AwaitPhase() { return m_phaseReached.tryAcquire(1, 10000); }

    std::unique_ptr<TTempCurrentDir> m_dir;
    std::unique_ptr<TTestWindow> m_window;
    QWidget m_other;

    QSemaphore m_phaseReached;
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
    m_go.release(2);
    m_job.reset();
    m_phaseReached.acquire(m_phaseReached.available());
    m_go.acquire(m_go.available());
    m_finishedCalls = 0;
    m_resultAtFinish = -1;
    m_other.hide();
    m_window.reset();
    m_dir.reset();
}

void TestShowMyProgress::firstStepShowsTheWindowAndDisablesTheOwner() {
    QVERIFY(Progress().isHidden());
    QCOMPARE(Progress().windowTitle(), QStringLiteral("Выполняется..."));
    QCOMPARE(CancelButton()->text(), QStringLiteral("Отменить"));
    QVERIFY(!CancelButton()->icon().isNull());

    QVERIFY(Step(3));
    QVERIFY(Progress().isVisible());
    QVERIFY(Progress().IsActive());
    QVERIFY(!Form().isEnabled());
    // Not a child of the owner: disabling the owner leaves it usable.
    QVERIFY(Progress().isEnabled());
    QVERIFY(CancelButton()->isEnabled());
    QCOMPARE(Progress().windowTitle(), QStringLiteral("Текущая операция: ") + DrawText);
    QCOMPARE(Bar()->text(), QStringLiteral("30%"));

    QVERIFY(Step(7));
    QCOMPARE(Bar()->text(), QStringLiteral("70%"));
    QVERIFY(Form().ShowProgress(Stop, QString(), 0, 0, 0));
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
    // The caption keeps the last operation's text until the next operation's first step.
    QCOMPARE(Progress().windowTitle(), QStringLiteral("Текущая операция: ") + DrawText);

    QVERIFY(Step(1, 4, CopyText));
    QVERIFY(Progress().IsActive());
    QCOMPARE(Progress().windowTitle(), QStringLiteral("Текущая операция: ") + CopyText);
    QCOMPARE(Bar()->text(), QStringLiteral("25%"));
    Form().ShowProgress(Stop, QString(), 0, 0, 0);
}

void TestShowMyProgress::gauge_data() {
    QTest::addColumn<qint32>("min");
    QTest::addColumn<qint32>("max");
    QTest::addColumn<qint32>("position");
    QTest::addColumn<int>("percent");
    const qint32 top = std::numeric_limits<qint32>::max();
    QTest::newRow("max equal to min") << 0 << 0 << 0 << 0;
    QTest::newRow("max equal to min, position beyond") << 0 << 0 << 5 << 0;
    QTest::newRow("position beyond max") << 0 << 10 << 15 << 100;
    QTest::newRow("position below min") << 0 << 10 << -3 << 0;
    QTest::newRow("truncated, not rounded") << 0 << 3 << 2 << 66;
    QTest::newRow("one of two rows") << 0 << 2 << 1 << 50;
    QTest::newRow("last step of 100 files") << 0 << 101 << 100 << 99;
    QTest::newRow("at max") << 0 << 1000 << 1000 << 100;
    QTest::newRow("largest range") << 0 << top << top - 1 << 99;
}

void TestShowMyProgress::gauge() {
    QFETCH(qint32, min);
    QFETCH(qint32, max);
    QFETCH(qint32, position);
    QFETCH(int, percent);
    QCOMPARE(GaugePercent(min, max, position), percent);

    QVERIFY(Form().ShowProgress(Start, DrawText, min, max, position));
    QCOMPARE(Progress().PercentDone(), percent);
    QCOMPARE(Bar()->text(), QString::number(percent) + u'%');
    QVERIFY(Progress().GaugePosition() >= min && Progress().GaugePosition() <= max);
}

void TestShowMyProgress::barAndCaptionAreTouchedOnlyOnChange() {
    QSignalSpy bar(Bar(), &QProgressBar::valueChanged);
    QSignalSpy caption(&Progress(), &QWidget::windowTitleChanged);
    for (qint32 position = 1; position <= 1000; ++position)
        QVERIFY(Step(position, 1000));
    QCOMPARE(Bar()->text(), QStringLiteral("100%"));
    QCOMPARE(bar.count(), 100);
    QCOMPARE(caption.count(), 1);
}

void TestShowMyProgress::cancelConfirmedIsSeenByTheNextStep() {
    QVERIFY(Step(1));
    m_window->dialogs->ConfirmAnswers.enqueue(true);
    ClickCancelDuringNextStep();
    // The step during which the user confirmed goes on to its end.
    QVERIFY(Step(2));
    QCOMPARE(m_window->dialogs->Questions(), QStringList{Question});
    QVERIFY(Progress().CancelMarked());
    QCOMPARE(Bar()->text(), QStringLiteral("20%"));
    QVERIFY(Progress().isVisible());
    QVERIFY(!Form().isEnabled());

    QVERIFY(!Step(3));
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
    QCOMPARE(Bar()->text(), QStringLiteral("20%"));

    // The next operation starts afresh: showing the window clears the old mark.
    QVERIFY(Step(1, 10, CopyText));
    QVERIFY(!Progress().CancelMarked());
    QVERIFY(Progress().isVisible());
    QVERIFY(!Form().isEnabled());
    Form().ShowProgress(Stop, QString(), 0, 0, 0);
}

void TestShowMyProgress::answeringNoChangesNothing() {
    QVERIFY(Step(1));
    m_window->dialogs->ConfirmAnswers.enqueue(false);
    // A real question box takes activation and leaves nothing active when it closes.
    m_window->dialogs->WhileShown = [this](const TScriptedDialogs::Shown &) {
        ActivateOtherWindow();
        m_other.hide();
    };
    ClickCancelDuringNextStep();
    QVERIFY(Step(2));
    m_window->dialogs->WhileShown = nullptr;
    QCOMPARE(m_window->dialogs->Questions().size(), 1);
    QVERIFY(!Progress().CancelMarked());
    // The window has activation back, so the operation goes on with updates.
    QVERIFY(Step(3));
    QVERIFY(Progress().IsActive());
    QVERIFY(!Form().isEnabled());
    QCOMPARE(Bar()->text(), QStringLiteral("30%"));
    QVERIFY(Form().ShowProgress(Stop, QString(), 0, 0, 0));
}

void TestShowMyProgress::yesSurvivesActivationComingBack() {
    // The question box took activation; another window of the program still has it when
    // the answer comes, and activation coming back would clear the mark.
    QVERIFY(Step(1));
    m_window->dialogs->ConfirmAnswers.enqueue(true);
    m_window->dialogs->WhileShown = [this](const TScriptedDialogs::Shown &) {
        ActivateOtherWindow();
    };
    ClickCancelDuringNextStep();
    QVERIFY(Step(2));
    m_window->dialogs->WhileShown = nullptr;
    QVERIFY(Progress().CancelMarked());
    QVERIFY(!Step(3));
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::stopWhileHidden_data() {
    QTest::addColumn<bool>("afterCancel");
    QTest::newRow("no operation before") << false;
    QTest::newRow("mark left by a cancelled operation") << true;
}

void TestShowMyProgress::stopWhileHidden() {
    QFETCH(bool, afterCancel);
    if (afterCancel) {
        QVERIFY(Step(1));
        m_window->dialogs->ConfirmAnswers.enqueue(true);
        ClickCancelDuringNextStep();
        QVERIFY(Step(2));
        QVERIFY(!Step(3));
    }
    QVERIFY(Progress().isHidden());
    Form().setEnabled(false);
    QCOMPARE(Form().ShowProgress(Stop, QString(), 0, 0, 0), !afterCancel);
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::otherActionsActOnlyOnACancel_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("\"Start\" is no \"start\"") << QStringLiteral("Start") << false;
    QTest::newRow("\"STOP\" is no \"stop\"") << QStringLiteral("STOP") << false;
    QTest::newRow("unknown action after a cancel acts as stop") << QStringLiteral("pause") << true;
}

void TestShowMyProgress::otherActionsActOnlyOnACancel() {
    QFETCH(QString, action);
    QFETCH(bool, cancelled);
    QVERIFY(Step(1));
    if (cancelled) {
        m_window->dialogs->ConfirmAnswers.enqueue(true);
        ClickCancelDuringNextStep();
        QVERIFY(Step(2));
    }
    QCOMPARE(Form().ShowProgress(action, CopyText, 0, 4, 3), !cancelled);
    QCOMPARE(Progress().isVisible(), !cancelled);
    QCOMPARE(Form().isEnabled(), cancelled);
    QVERIFY(Progress().windowTitle().endsWith(DrawText));
    QCOMPARE(Progress().GaugeMax(), 10);
}

void TestShowMyProgress::closeBoxHidesWithoutCancelling() {
    QVERIFY(Step(1));
    QVERIFY(Progress().close());
    QVERIFY(Progress().isHidden());
    QVERIFY(!Progress().CancelMarked());
    QVERIFY(!Form().isEnabled());
    // A window system moves activation away from a window that closes; the offscreen
    // platform keeps it on the hidden window, so move it here.
    ActivateOtherWindow();
    m_other.hide();

    QVERIFY(Step(2));
    QVERIFY(Progress().isVisible());
    QVERIFY(Progress().IsActive());
    QVERIFY(!Form().isEnabled());
    QCOMPARE(Bar()->text(), QStringLiteral("20%"));
    QVERIFY(Form().ShowProgress(Stop, QString(), 0, 0, 0));
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::inactiveWindowSkipsTheUpdate() {
    QVERIFY(Step(1));
    // The user goes to another application: no window of the program is active.
    ActivateOtherWindow();
    m_other.hide();
    QVERIFY(!Progress().IsActive());
    Form().setEnabled(true);

    // The show step runs again (range set, owner disabled) but takes no activation from
    // the other application, and the update waits for activation.
    QVERIFY(Step(5, 20, CopyText));
    QVERIFY(!Progress().IsActive());
    QVERIFY(!Form().isEnabled());
    QCOMPARE(Progress().GaugeMax(), 20);
    QCOMPARE(Progress().GaugePosition(), 1);
    QVERIFY(Progress().windowTitle().endsWith(DrawText));

    // Activation comes back: the steps update again.
    Progress().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Progress()));
    QVERIFY(Step(6, 20, CopyText));
    QCOMPARE(Bar()->text(), QStringLiteral("30%"));
    QVERIFY(Progress().windowTitle().endsWith(CopyText));

    // Another window of the program took activation (a message box): the show step takes
    // it back at once.
    ActivateOtherWindow();
    QVERIFY(Step(8, 20, CopyText));
    QVERIFY(Progress().IsActive());
    QCOMPARE(Bar()->text(), QStringLiteral("40%"));
    QVERIFY(Form().ShowProgress(Stop, QString(), 0, 0, 0));
}

void TestShowMyProgress::ownerEnabledAfterAHandlerFails() {
    Form().Guarded([this] {
        QVERIFY(Step(1));
        throw EWriteError(QStringLiteral("Unable to write to x.m3u"));
    });
    QCOMPARE(m_window->dialogs->Errors(), QStringList{QStringLiteral("Unable to write to x.m3u.")});
    QVERIFY(Progress().isHidden());
    QVERIFY(Form().isEnabled());
}

void TestShowMyProgress::ownerCannotCloseDuringAnOperation() {
    QVERIFY(Step(1));
    QVERIFY(!Form().close());
    QVERIFY(Form().isVisible());
    // Not even with the progress window closed: the operation still runs.
    QVERIFY(Progress().close());
    QVERIFY(!Form().close());
    QVERIFY(Step(2));
    QVERIFY(Form().ShowProgress(Stop, QString(), 0, 0, 0));
    QVERIFY(Form().close());
}

void TestShowMyProgress::watchedJobIsShownUntilItFinishes() {
    // The bar of the step protocol stands at 30% from an earlier operation.
    QVERIFY(Step(3));
    QVERIFY(Form().ShowProgress(Stop, QString(), 0, 0, 0));

    MakeJob();
    m_job->Start();
    WatchJob();
    QVERIFY(Progress().IsWatching());
    QVERIFY(Progress().isVisible());
    QVERIFY(!Form().isEnabled());
    QVERIFY(Progress().isEnabled());
    QCOMPARE(Progress().windowTitle(), QStringLiteral("Текущая операция: ") + CopyText);

    QVERIFY(AwaitPhase());
    QTRY_COMPARE(Bar()->text(), QStringLiteral("70%"));
    QCOMPARE(Progress().Words(), QStringLiteral("Файл 7 из 10\nb.mp3"));
    QVERIFY(!Progress().IsBusy());
    // Neither window closes while the job runs.
    QVERIFY(!Form().close());
    QVERIFY(!Progress().close());
    QVERIFY(Progress().isVisible());

    // The second phase names its own operation and shows only that work goes on.
    m_go.release();
    QVERIFY(AwaitPhase());
    QTRY_COMPARE(Progress().windowTitle(), QStringLiteral("Текущая операция: ") + FlushText);
    QVERIFY(Progress().IsBusy());
    QCOMPARE(Progress().Words(), QStringLiteral("Осталось записать 12 МБ"));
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

    // The step protocol finds its own bar again.
    QVERIFY(Step(3));
    QCOMPARE(Bar()->text(), QStringLiteral("30%"));
    QVERIFY(Form().ShowProgress(Stop, QString(), 0, 0, 0));
    QVERIFY(Form().close());
}

void TestShowMyProgress::cancelWatchedJob_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes: the job is asked to stop") << true;
    QTest::newRow("No: the job goes on") << false;
}

void TestShowMyProgress::cancelWatchedJob() {
    QFETCH(bool, yes);
    MakeJob();
    m_job->Start();
    WatchJob();
    QVERIFY(AwaitPhase());
    QTRY_COMPARE(Bar()->text(), QStringLiteral("70%"));

    m_window->dialogs->ConfirmAnswers.enqueue(yes);
    QTest::mouseClick(CancelButton(), Qt::LeftButton);
    QCOMPARE(m_window->dialogs->Questions(), QStringList{Question});
    QCOMPARE(m_job->CancelRequested(), yes);
    QCOMPARE(CancelButton()->isEnabled(), !yes);
    QCOMPARE(Progress().Words(), yes ? Stopping : QStringLiteral("Файл 7 из 10\nb.mp3"));
    // The work has not ended yet: the window stays, and the owner stays disabled.
    QTest::qWait(4 * TJob::ProgressIntervalMs);
    QVERIFY(Progress().isVisible());
    QVERIFY(!Form().isEnabled());
    QCOMPARE(m_finishedCalls, 0);

    m_go.release();
    if (!yes) {
        QVERIFY(AwaitPhase());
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
    QVERIFY(AwaitPhase());
    bool shownWhileAsked = false;
    m_window->dialogs->ConfirmAnswers.enqueue(true);
    m_window->dialogs->WhileShown = [this, &shownWhileAsked](const TScriptedDialogs::Shown &) {
        QSignalSpy finished(m_job.get(), &TJob::Finished);
        m_go.release();
        QVERIFY(AwaitPhase());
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
    QVERIFY(AwaitPhase());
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
