// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// How far a copy run is and how long it has left, by the device rather than by the page
// cache: a fast source fills the cache long before the device has the data, and the flush at
// the end would take the rest unseen.

// What a copy run knows at one moment.
struct TCopyProgressSample {
    double Seconds = 0;    // since the copy began
    qint64 TotalBytes = 0; // the copy list's
    // Of the list, the files done (copied, skipped or failed) and what the current one has
    // copied so far: where the bar stood if the page cache were the device.
    qint64 DoneBytes = 0;
    qint64 WrittenBytes = 0; // written into the copies, mostly into the page cache
    qint64 SettledBytes = 0; // of those, on the device as far as the write-behind tells
    // How long the write-behind has had nothing to watch while written bytes were not
    // settled: the kernel and the flush write them meanwhile, at the rate seen before.
    double SecondsUnwatched = 0;
};

struct TCopyEstimate {
    qint64 DoneBytes = 0;    // where the bar stands, of TotalBytes
    double SecondsLeft = -1; // -1 while it is too early to tell
};

// How long a copy runs before it guesses the time left.
constexpr double SecondsBeforeTimeLeft = 3.0;
// How far the bar may stand ahead of the device: about what one write of the write-behind
// holds, which even a slow device takes in a moment. A small copy moves the bar as it copies.
constexpr qint64 BarAheadOfDeviceBytes = 8 << 20;

// The device's rate is what it settled in the time it was watched; the bytes written and not
// yet settled are on their way at that rate once the watching has stopped, never beyond what
// was written. The bar stays back by what the device still has to take beyond
// BarAheadOfDeviceBytes; the time left is the rest of the list and what the device still has
// to take, at the device's rate.
TCopyEstimate EstimateCopy(const TCopyProgressSample &sample);
