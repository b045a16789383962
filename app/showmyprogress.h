// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TDialogs;
class TJob;
struct TJobProgress;

// The whole percentage that a gauge with this range and position shows: the position held
// within the range, (position - min) * 100 / (max - min) truncated, and 0 for an empty range.
int GaugePercent(qint32 min, qint32 max, qint32 position);

// The progress window of long operations: the current operation in its title, a bar with
// the percentage done, and "Отменить", which asks before it marks the operation cancelled.
// It shows either an operation that reports its steps through ShowProgress, or a job that it
// watches: then it only shows what the job delivers and asks the question, and nothing here
// processes events on the job's behalf.
// It is a top-level window of its own, not a child of the window it reports for: that
// window is disabled while this one shows, and a child would be disabled with it.
class TFShowMyProgress : public QWidget {
    Q_OBJECT

public:
    // dialogs gives the main window's dialogs at the moment a question is asked.
    explicit TFShowMyProgress(std::function<TDialogs &()> dialogs);
    ~TFShowMyProgress() override;

    // The progress protocol. Every step of an operation calls it with "start", the
    // operation's name, the gauge's range and the step's position; the end calls it with
    // "stop". Owner stays disabled while the window shows. False: the user confirmed a
    // cancel, the window is hidden and Owner enabled again, and the caller leaves at once.
    bool ShowProgress(const QString &action, const QString &operationText, qint32 min, qint32 max,
                      qint32 position, QWidget *owner);

    // The words under the bar, each line elided in the middle to the bar's width; an empty
    // text clears them. Busy: the bar shows only that work goes on, not how far it is.
    // Both last until the next call or the end of the operation.
    void SetWords(const QString &words, bool busy = false);
    QString Words() const { return m_words; }
    bool IsBusy() const { return m_busy; }

    // Hides the window and enables owner again (the end of an operation, or a failed one).
    void Finish(QWidget *owner);

    // Shows the window for job and keeps owner disabled, and from closing, until the job has
    // finished. The title names operationText, or the operation of the job's present phase; the
    // bar and the words follow the job's progress. "Отменить" asks the usual question and on
    // Yes asks the job to cancel; the window stays, and says that the operation is stopping,
    // until the work has really ended. Then the window hides, owner is enabled again and
    // finished runs, with the job's result readable. A job that has already finished only
    // runs finished; a job destroyed while it runs ends the watch without it. finished runs
    // inside the job's Finished signal: it destroys the job with deleteLater(). One job at a
    // time.
    void Watch(TJob &job, const QString &operationText, QWidget *owner,
               std::function<void()> finished = {});
    bool IsWatching() const { return m_watching; }

    // Whether the window has activation: only then does a step process messages and update.
    bool IsActive() const;
    // Set by a confirmed cancel, cleared whenever the window gets activation.
    bool CancelMarked() const { return m_cancelMarked; }

    // The gauge as the operation set it.
    qint32 GaugeMin() const { return m_min; }
    qint32 GaugeMax() const { return m_max; }
    qint32 GaugePosition() const { return m_position; }
    int PercentDone() const { return GaugePercent(m_min, m_max, m_position); }

    // Handlers.
    void FormActivate();
    void ButCancelClick();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowJobProgress(const TJobProgress &progress);
    void AskToCancelJob();
    // The watched job finished, or was destroyed.
    void JobEnded();

    void SetGaugeMin(qint32 value);
    void SetGaugeMax(qint32 value);
    void SetGaugePosition(qint32 value);
    void ShowPercent();
    void ShowBarPercent(int percent);
    void SetOperationCaption(const QString &operationText);
    // Asks the window system for activation and waits a little for it, taking no input
    // meanwhile. True when the window is active.
    bool AwaitActivation();
    void PlaceAtScreenCentre();
    // Keeps the window of the running operation's owner from closing while it is disabled.
    void GuardOwner(QWidget *ownerWindow);

    std::function<TDialogs &()> m_dialogs;
    // The window disabled for the running operation; it cannot be closed meanwhile.
    QPointer<QWidget> m_ownerWindow;
    QProgressBar *Progress = nullptr;
    QPushButton *ButCancel = nullptr;
    QLabel *LWords = nullptr;
    QString m_words;
    bool m_busy = false;
    qint32 m_min = 0;
    qint32 m_max = 100;
    qint32 m_position = 0;
    int m_shownPercent = 0;
    bool m_cancelMarked = false;
    bool m_placed = false;

    // The watched job; null once it is destroyed, while the watch lasts until that is seen.
    QPointer<TJob> m_job;
    bool m_watching = false;
    QPointer<QWidget> m_jobOwner;
    QString m_jobOperationText;
    std::function<void()> m_jobFinished;
    // Yes was answered: the job is stopping.
    bool m_jobCancelling = false;
    // The question is open; a job that ends meanwhile is let go once it is answered.
    bool m_askingToCancelJob = false;
    bool m_jobEndPending = false;
};
