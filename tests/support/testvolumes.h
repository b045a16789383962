// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/devices/volumes.h"

#include <QMutex>

#include <vector>

// The volumes a test shows the window's device list, changed by the test while the watcher lists
// them on its worker thread.
class TTestVolumes {
public:
    void Set(std::vector<TRemovableVolume> volumes) {
        const QMutexLocker lock(&m_mutex);
        m_volumes = std::move(volumes);
    }
    std::vector<TRemovableVolume> Get() const {
        const QMutexLocker lock(&m_mutex);
        return m_volumes;
    }

private:
    mutable QMutex m_mutex;
    std::vector<TRemovableVolume> m_volumes;
};
