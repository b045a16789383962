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

// The progress window of long operations: the current operation in its title, a bar with
// the percentage done, the words that tell what is being done, and "Отменить", which asks
// the user before it tells the operation to cancel. The operation is a job that it watches: it
// only shows what the job delivers and asks the question, and nothing here processes events on
// the job's behalf.
// It is a top-level window of its own, not a child of the window it reports for: that
// window is disabled while this one shows, and a child would be disabled with it.
class TFShowMyProgress : public QWidget {
    Q_OBJECT

public:
    // dialogs gives the main window's dialogs at the moment a question is asked.
    explicit TFShowMyProgress(std::function<TDialogs &()> dialogs);
    ~TFShowMyProgress() override;

    // The words under the bar, each line elided in the middle to the bar's width; an empty
    // text clears them. Busy: the bar shows only that work goes on, not how far it is.
    // Both last until the next call or the end of the operation.
    void SetWords(const QString &words, bool busy = false);
    QString Words() const { return m_words; }
    bool IsBusy() const { return m_busy; }

    // Hides the window and enables owner again, after a failed handler. While a job is
    // watched it changes nothing: the window and the owner's state belong to the job, and
    // the watch ends them when the job has ended.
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

    // Handlers. "Отменить" does nothing while no job is watched.
    void ButCancelClick();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowJobProgress(const TJobProgress &progress);
    // The watched job finished, or was destroyed.
    void JobEnded();
    // Hides the window and enables owner again.
    void HideAndRelease(QWidget *owner);

    void ShowBarPercent(int percent);
    void ShowPercentText();
    void SetOperationCaption(const QString &operationText);
    void PlaceAtScreenCentre();
    // Keeps the window of the running operation's owner from closing while it is disabled.
    void GuardOwner(QWidget *ownerWindow);

    std::function<TDialogs &()> m_dialogs;
    // The window disabled for the running operation; it cannot be closed meanwhile.
    QPointer<QWidget> m_ownerWindow;
    QProgressBar *Progress = nullptr;
    QPushButton *ButCancel = nullptr;
    QLabel *LWords = nullptr;
    QLabel *LPercent = nullptr;
    QLabel *LOperation = nullptr;
    QString m_words;
    bool m_busy = false;
    int m_shownPercent = 0;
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
