// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/main.h"
#include "app/showmyprogress.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Clicks "Отменить" of the window's progress window, and answers Yes to its question, as soon
// as the progress window has activation and the condition holds: the click then comes during
// the message processing of a step, as a user's would.
class TCancelDuringProgress {
public:
    TCancelDuringProgress(TTestWindow &window, std::function<bool(TFShowMyProgress &)> condition)
        : m_timer(std::make_unique<QTimer>()) {
        TFShowMyProgress &progress = window->ProgressWindow();
        m_timer->setInterval(0);
        QObject::connect(
            m_timer.get(), &QTimer::timeout, &progress, [this, &window, &progress, condition] {
                if (!progress.IsActive() || !condition(progress))
                    return;
                m_timer->stop();
                window.dialogs->ConfirmAnswers.enqueue(true);
                QTest::mouseClick(progress.findChild<QPushButton *>(QStringLiteral("ButCancel")),
                                  Qt::LeftButton);
                m_clicked = true;
            });
        m_timer->start();
    }

    bool Clicked() const { return m_clicked; }

private:
    std::unique_ptr<QTimer> m_timer;
    bool m_clicked = false;
};
