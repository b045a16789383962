// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/devicepicker.h"
#include "core/devices/volumes.h"

#include <QMutex>

#include <memory>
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

// While it lives, the device pickers made list the test's volumes instead of the system's.
class TListedTestVolumes {
public:
    TListedTestVolumes()
        : m_volumes(std::make_shared<TTestVolumes>()) {
        TDevicePicker::SetListerForTests([volumes = m_volumes] { return volumes->Get(); });
    }
    ~TListedTestVolumes() { TDevicePicker::SetListerForTests({}); }
    TListedTestVolumes(const TListedTestVolumes &) = delete;
    TListedTestVolumes &operator=(const TListedTestVolumes &) = delete;

    void Set(std::vector<TRemovableVolume> volumes) { m_volumes->Set(std::move(volumes)); }

private:
    std::shared_ptr<TTestVolumes> m_volumes;
};
