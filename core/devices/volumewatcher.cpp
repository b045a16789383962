// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/devices/volumewatcher.h"

#include <QSocketNotifier>

TVolumeWatcher::TVolumeWatcher(TLister lister, QObject *parent)
    : QObject(parent)
    , m_lister(std::move(lister))
    , m_mountInfo(QStringLiteral("/proc/self/mountinfo")) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &TVolumeWatcher::StartListing);
    // The mount table tells a change as an exceptional condition of the open file, once for
    // each change after it was last read.
    if (m_mountInfo.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_mountInfo.readAll();
        m_notifier =
            std::make_unique<QSocketNotifier>(m_mountInfo.handle(), QSocketNotifier::Exception);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            m_mountInfo.seek(0);
            m_mountInfo.readAll();
            m_settle.start();
        });
    }
    StartListing();
}

TVolumeWatcher::~TVolumeWatcher() = default;

void TVolumeWatcher::Refresh() {
    m_settle.start();
}

void TVolumeWatcher::StartListing() {
    if (m_job) {
        m_again = true;
        return;
    }
    m_job = std::make_unique<TListJob>([lister = m_lister](TJobContext &) { return lister(); });
    connect(m_job.get(), &TJob::Finished, this, &TVolumeWatcher::ListingEnded);
    m_job->Start();
}

void TVolumeWatcher::ListingEnded() {
    // The job is still in its own signal: it goes once the signal has returned.
    TListJob *job = m_job.release();
    job->deleteLater();
    const bool first = !m_listed;
    m_listed = true;
    if (job->HasResult() && (first || job->Result() != m_volumes)) {
        m_volumes = job->TakeResult();
        Q_EMIT VolumesChanged();
    } else if (first) {
        Q_EMIT VolumesChanged();
    }
    if (m_again) {
        m_again = false;
        StartListing();
    }
}
