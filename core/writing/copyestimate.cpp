// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/copyestimate.h"

#include <algorithm>
#include <cmath>

TCopyEstimate EstimateCopy(const TCopyProgressSample &sample) {
    TCopyEstimate estimate;
    const double watched = sample.Seconds - sample.SecondsUnwatched;
    // A rate of 0 also leaves SecondsLeft at -1 below.
    const double rate = watched > 0 ? static_cast<double>(sample.SettledBytes) / watched : 0.0;
    const qint64 onTheWay = std::llround(std::max(0.0, rate * sample.SecondsUnwatched));
    // Floored at zero since std::clamp needs an upper bound not below its lower one.
    const qint64 written = std::max<qint64>(0, sample.WrittenBytes);
    const qint64 onDevice = std::clamp<qint64>(sample.SettledBytes + onTheWay, 0, written);
    const qint64 behind = written - onDevice; // written, not on the device yet
    const qint64 total = std::max<qint64>(0, sample.TotalBytes);
    // With 100 MiB done and written but 60 on the device, the bar stands at 100 - (40 - 8) = 68
    // MiB.
    estimate.DoneBytes = std::clamp<qint64>(
        sample.DoneBytes - std::max<qint64>(0, behind - BarAheadOfDeviceBytes), 0, total);
    if (sample.Seconds >= SecondsBeforeTimeLeft && rate > 0) {
        // Uses the sample's DoneBytes: the estimate's is already held back for behind, which would
        // then count twice.
        const qint64 left = std::max<qint64>(0, total - sample.DoneBytes) + behind;
        estimate.SecondsLeft = static_cast<double>(left) / rate;
    }
    return estimate;
}
