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

// The whole percentage that a gauge with this range and position shows: the position held
// within the range, (position - min) * 100 / (max - min) truncated, and 0 for an empty range.
int GaugePercent(qint32 min, qint32 max, qint32 position);

// The progress window of long operations: the current operation in its title, a bar with
// the percentage done, and "Отменить", which asks before it marks the operation cancelled.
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
    void SetGaugeMin(qint32 value);
    void SetGaugeMax(qint32 value);
    void SetGaugePosition(qint32 value);
    void ShowPercent();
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
};
