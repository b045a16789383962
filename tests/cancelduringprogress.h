// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/main.h"
#include "app/showmyprogress.h"
#include "core/jobs/job.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testenv.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Clicks "Отменить" of the window's progress window, and answers Yes to its question, at the
// first step of the running job at which the condition holds, as a user's click would come:
// the job waits at that step until the click has been made, and then looks for the cancel.
class TCancelDuringProgress {
public:
    TCancelDuringProgress(TTestWindow &window, std::function<bool(const TJobProgress &)> condition)
        : m_timer(std::make_unique<QTimer>()) {
        auto shared = m_shared;
        TJobContext::SetStepHook([shared, condition](TJobContext &context) {
            std::unique_lock lock(shared->Mutex);
            if (shared->Reached || !condition(context.Progress()))
                return;
            shared->Reached = true;
            // The click comes from the user-interface thread; a job whose window never takes
            // it goes on after a while.
            shared->Clicked.wait_for(lock, std::chrono::seconds(20), [&] { return shared->Done; });
        });
        TFShowMyProgress &progress = window->ProgressWindow();
        m_timer->setInterval(0);
        QObject::connect(m_timer.get(), &QTimer::timeout, &progress, [this, &window, &progress] {
            {
                const std::lock_guard lock(m_shared->Mutex);
                if (!m_shared->Reached || m_shared->Done)
                    return;
            }
            m_timer->stop();
            window.dialogs->ConfirmAnswers.enqueue(true);
            QTest::mouseClick(progress.findChild<QPushButton *>(QStringLiteral("ButCancel")),
                              Qt::LeftButton);
            m_clicked = true;
            const std::lock_guard lock(m_shared->Mutex);
            m_shared->Done = true;
            m_shared->Clicked.notify_all();
        });
        m_timer->start();
    }

    ~TCancelDuringProgress() {
        TJobContext::SetStepHook({});
        const std::lock_guard lock(m_shared->Mutex);
        m_shared->Done = true;
        m_shared->Clicked.notify_all();
    }

    TCancelDuringProgress(const TCancelDuringProgress &) = delete;
    TCancelDuringProgress &operator=(const TCancelDuringProgress &) = delete;

    bool Clicked() const { return m_clicked; }

private:
    struct TShared {
        std::mutex Mutex;
        std::condition_variable Clicked;
        bool Reached = false;
        bool Done = false;
    };
    std::shared_ptr<TShared> m_shared = std::make_shared<TShared>();
    std::unique_ptr<QTimer> m_timer;
    bool m_clicked = false;
};
