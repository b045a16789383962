// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/showmyprogress.h"

#include "app/dialogs.h"
#include "core/jobs/job.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The bar's width at the least, and the room a window manager's title bar takes beside its text.
constexpr int BarWidth = 430;
constexpr int TitleButtonsWidth = 140;

QString IdleCaption() {
    return QCoreApplication::translate("TFShowMyProgress", "Выполняется...");
}
QString CaptionPrefix() {
    return QCoreApplication::translate("TFShowMyProgress", "Текущая операция: ");
}
QString CancelQuestion() {
    return QCoreApplication::translate("TFShowMyProgress",
                                       "Вы действительно хотите прекратить выполнение операции ?");
}
QString JobStoppingWords() {
    return QCoreApplication::translate("TFShowMyProgress", "Операция прекращается...");
}

} // namespace

TFShowMyProgress::TFShowMyProgress(std::function<TDialogs &()> dialogs)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
    , m_dialogs(std::move(dialogs)) {
    setObjectName(QStringLiteral("FShowMyProgress"));
    setWindowTitle(IdleCaption());

    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    // The bar always runs from 0 to 100 and shows the whole percentage done, so it is touched
    // only when that percentage changes.
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setFormat(QStringLiteral("%p%"));
    // The percentage stands beside the bar, where no fill of any style's colours covers it.
    Progress->setTextVisible(false);
    Progress->setMinimumSize(BarWidth, 17);
    QPalette bar = Progress->palette();
    bar.setColor(QPalette::Highlight, QColor(0, 0, 128));
    bar.setColor(QPalette::HighlightedText, Qt::white);
    bar.setColor(QPalette::Base, Qt::white);
    bar.setColor(QPalette::Window, Qt::white);
    Progress->setPalette(bar);

    ButCancel =
        new QPushButton(QIcon(QStringLiteral(":/resources/cancel.xpm")), tr("Отменить"), this);
    ButCancel->setObjectName(QStringLiteral("ButCancel"));
    ButCancel->setIconSize(QSize(18, 18));
    ButCancel->setMinimumSize(83, 25);

    LPercent = new QLabel(this);
    LPercent->setObjectName(QStringLiteral("LPercent"));
    QFont percentFont = LPercent->font();
    percentFont.setBold(true);
    LPercent->setFont(percentFont);
    LPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LPercent->setMinimumWidth(QFontMetrics(percentFont).horizontalAdvance(QStringLiteral("100%")));

    // The operation in the window itself too: a window manager may cut a long title.
    LOperation = new QLabel(this);
    LOperation->setObjectName(QStringLiteral("LOperation"));
    LOperation->setTextFormat(Qt::PlainText);
    LOperation->setWordWrap(true);

    LWords = new QLabel(this);
    LWords->setObjectName(QStringLiteral("LWords"));
    LWords->setTextFormat(Qt::PlainText);
    LWords->setFixedWidth(BarWidth + LPercent->minimumWidth());
    LWords->setMinimumHeight(LWords->fontMetrics().lineSpacing() * 3);
    LWords->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 16, 8, 8);
    layout->addWidget(LOperation);
    auto *barRow = new QHBoxLayout;
    barRow->addWidget(Progress, 1);
    barRow->addWidget(LPercent);
    layout->addLayout(barRow);
    layout->addSpacing(6);
    layout->addWidget(LWords);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The button is the only control that takes the focus: first in the tab order.
    setFocusProxy(ButCancel);
    ButCancel->setFocus();

    connect(ButCancel, &QPushButton::clicked, this, [this] { ButCancelClick(); });
    ShowPercentText();
}

TFShowMyProgress::~TFShowMyProgress() = default;

void TFShowMyProgress::SetWords(const QString &words, bool busy) {
    if (busy != m_busy) {
        m_busy = busy;
        // A bar with an empty range shows that work goes on.
        Progress->setRange(0, busy ? 0 : 100);
        if (!busy)
            Progress->setValue(m_shownPercent);
        ShowPercentText();
    }
    if (words == m_words)
        return;
    m_words = words;
    QStringList lines = words.split(u'\n');
    const QFontMetrics metrics = LWords->fontMetrics();
    for (QString &line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, LWords->width());
    LWords->setText(lines.join(u'\n'));
}

void TFShowMyProgress::Finish(QWidget *owner) {
    // A handler that failed while a job runs must not let the user start another one.
    if (m_watching)
        return;
    HideAndRelease(owner);
}

void TFShowMyProgress::HideAndRelease(QWidget *owner) {
    const bool hadActivation = isVisible() && isActiveWindow();
    hide();
    SetWords(QString());
    GuardOwner(nullptr);
    if (!owner)
        return;
    owner->setEnabled(true);
    // The window that had activation is gone: hand it to the owner, as the user expects to
    // go on there, unless the user has gone to another application meanwhile.
    QWidget *ownerWindow = owner->window();
    if (hadActivation && !QApplication::activeWindow() && ownerWindow->isVisible())
        ownerWindow->activateWindow();
}

void TFShowMyProgress::Watch(TJob &job, const QString &operationText, QWidget *owner,
                             std::function<void()> finished) {
    Q_ASSERT_X(!m_watching, "TFShowMyProgress::Watch", "one job at a time");
    if (job.IsFinished()) {
        if (finished)
            finished();
        return;
    }
    m_job = &job;
    m_watching = true;
    m_jobOwner = owner;
    m_jobOperationText = operationText;
    m_jobFinished = std::move(finished);
    m_jobCancelling = false;
    m_jobEndPending = false;
    ButCancel->setEnabled(true);
    ShowJobProgress(job.Progress());
    connect(&job, &TJob::ProgressChanged, this, &TFShowMyProgress::ShowJobProgress);
    connect(&job, &TJob::Finished, this, &TFShowMyProgress::JobEnded);
    // A job destroyed before it finished has no result for finished to read.
    connect(&job, &QObject::destroyed, this, [this] {
        m_jobFinished = nullptr;
        JobEnded();
    });

    if (owner) {
        owner->setEnabled(false);
        GuardOwner(owner->window());
    }
    const bool wasHidden = !isVisible();
    if (wasHidden) {
        PlaceAtScreenCentre();
        if (owner && owner->window()->windowHandle()) {
            winId();
            windowHandle()->setTransientParent(owner->window()->windowHandle());
        }
        show();
    } else {
        raise();
    }
    // Asked for, not waited for: the window shows the job whether it is active or not.
    if (wasHidden || QApplication::activeWindow())
        activateWindow();
}

void TFShowMyProgress::ShowJobProgress(const TJobProgress &progress) {
    SetOperationCaption(progress.Operation.isEmpty() ? m_jobOperationText : progress.Operation);
    ShowBarPercent(progress.Percent());
    SetWords(m_jobCancelling ? JobStoppingWords() : progress.Words, progress.Busy);
}

void TFShowMyProgress::JobEnded() {
    if (!m_watching)
        return;
    // The question box is modal over this window: it closes first, then the window goes.
    if (m_askingToCancelJob) {
        m_jobEndPending = true;
        return;
    }
    if (m_job)
        disconnect(m_job, nullptr, this, nullptr);
    m_job = nullptr;
    m_watching = false;
    m_jobCancelling = false;
    m_jobEndPending = false;
    std::function<void()> finished = std::move(m_jobFinished);
    m_jobFinished = nullptr;
    HideAndRelease(m_jobOwner);
    m_jobOwner = nullptr;
    ButCancel->setEnabled(true);
    if (finished)
        finished();
}

void TFShowMyProgress::ButCancelClick() {
    if (!m_watching)
        return;
    m_askingToCancelJob = true;
    const bool confirmed = m_dialogs().Confirm(this, CancelQuestion());
    m_askingToCancelJob = false;
    if (m_jobEndPending) {
        JobEnded();
        return;
    }
    if (!confirmed || !m_job)
        return;
    m_job->RequestCancel();
    m_jobCancelling = true;
    // Asked once is enough: the job is told and cannot be told to go on again.
    ButCancel->setEnabled(false);
    SetWords(JobStoppingWords(), m_busy);
}

bool TFShowMyProgress::event(QEvent *event) {
    // A watched job ends only by itself or through "Отменить": the window shows until then.
    if (event->type() == QEvent::Close && m_watching) {
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

bool TFShowMyProgress::eventFilter(QObject *watched, QEvent *event) {
    // A disabled window takes no input, and a window manager's close box is input too: the
    // operation running inside it must end before it can close.
    if (event->type() == QEvent::Close && watched == m_ownerWindow && !m_ownerWindow->isEnabled()) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFShowMyProgress::GuardOwner(QWidget *ownerWindow) {
    if (ownerWindow == m_ownerWindow)
        return;
    if (m_ownerWindow)
        m_ownerWindow->removeEventFilter(this);
    m_ownerWindow = ownerWindow;
    if (m_ownerWindow)
        m_ownerWindow->installEventFilter(this);
}

void TFShowMyProgress::keyPressEvent(QKeyEvent *event) {
    // A push button outside a dialog ignores Enter; here it presses the focused button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        ButCancel->hasFocus()) {
        ButCancel->click();
        return;
    }
    // Escape is the keyboard's "Отменить": it asks the same question.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ButCancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFShowMyProgress::PlaceAtScreenCentre() {
    if (m_placed)
        return;
    m_placed = true;
    ensurePolished();
    adjustSize();
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TFShowMyProgress::ShowBarPercent(int percent) {
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    Progress->setValue(percent);
    ShowPercentText();
}

void TFShowMyProgress::ShowPercentText() {
    // A busy bar knows no percentage.
    LPercent->setText(m_busy ? QString() : Progress->text());
}

void TFShowMyProgress::SetOperationCaption(const QString &operationText) {
    const QString current = windowTitle();
    const QString prefix = CaptionPrefix();
    if (current.size() == prefix.size() + operationText.size() && current.startsWith(prefix) &&
        QStringView(current).sliced(prefix.size()) == operationText)
        return;
    const QString title = prefix + operationText;
    setWindowTitle(title);
    LOperation->setText(title);
    // Wide enough for the whole title beside the window manager's buttons, in a title font
    // that is often larger and bold.
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title) + TitleButtonsWidth -
                           LPercent->minimumWidth();
    const int barWidth = std::max(BarWidth, titleWidth);
    if (Progress->minimumWidth() < barWidth) {
        Progress->setMinimumWidth(barWidth);
        LWords->setFixedWidth(barWidth + LPercent->minimumWidth());
    }
}
