// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/devices/volumes.h"
#include "core/jobs/job.h"

#include <QFile>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

// Keeps the list of removable volumes up to date: the kernel marks its mount table whenever a
// file system is mounted or unmounted (a stick plugged in and mounted by the desktop, or
// ejected), and the list is made again then, on a worker thread, since reading a device's
// identity can wait for the device.
class TVolumeWatcher : public QObject {
    Q_OBJECT

public:
    using TLister = std::function<std::vector<TRemovableVolume>()>;

    // Lists the volumes at once, and again after each change of the mount table.
    explicit TVolumeWatcher(TLister lister = ListRemovableVolumes, QObject *parent = nullptr);
    ~TVolumeWatcher() override;

    // The volumes of the last listing; empty until the first has ended.
    const std::vector<TRemovableVolume> &Volumes() const { return m_volumes; }
    // Whether a listing has ended since the watcher was made.
    bool HasListed() const { return m_listed; }

    // Lists the volumes again, as after a change.
    void Refresh();

Q_SIGNALS:
    // A listing ended with other volumes than before (the first listing always tells).
    void VolumesChanged();

private:
    // Mounting one stick changes the table a few times in a row: they are taken as one.
    static constexpr int SettleMs = 150;

    void StartListing();
    void ListingEnded();

    using TListJob = TJobOf<std::vector<TRemovableVolume>>;

    TLister m_lister;
    QFile m_mountInfo;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_settle;
    std::unique_ptr<TListJob> m_job;
    bool m_again = false;
    bool m_listed = false;
    std::vector<TRemovableVolume> m_volumes;
};
