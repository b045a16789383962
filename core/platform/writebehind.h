// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <memory>

// Starts writing copied data to its device while the copy goes on, on a thread of its own.
// Left alone, the page cache keeps every copy until the flush at the end while the device
// waits; asked early, the device works alongside the copy and the flush finds little left.
// The thread keeps a few pieces under way and waits for the oldest of them to reach the
// device, so that it can tell how far the device is: the flush still makes the copies durable
// and reports what failed. No call here waits for the device.
class TWriteBehind {
public:
    TWriteBehind();
    // Drops the writes not yet started; the one under way goes on without anyone waiting.
    ~TWriteBehind();
    TWriteBehind(const TWriteBehind &) = delete;
    TWriteBehind &operator=(const TWriteBehind &) = delete;

    // Asks for the write of length bytes at offset of the file open as fd to start. The
    // descriptor is duplicated, so the caller may close its own at once. A piece that goes on
    // from the one before it in the same descriptor joins it. While the device is far behind,
    // new pieces are left to the flush: it is busy already, and every piece waiting holds a
    // descriptor.
    void Start(int fd, qint64 offset, qint64 length);

    // Lets go of the file open as fd (the caller's descriptor): drops its pieces not seen on
    // the device yet, and with wait, waits for its piece in the thread's hands, so that no
    // duplicate of it stays open and the room of a removed file is free again once the caller
    // closes its own.
    void Forget(int fd, bool wait);

    // How far the device is with what it was asked to write.
    struct TDeviceProgress {
        qint64 AskedBytes = 0; // given to Start, those left to the flush included
        // Of them, how many are on the device as far as can be told: a piece seen there
        // vouches for every byte asked before it too, since the kernel writes older data
        // back first. A piece that could not be watched counts as soon as it is started.
        qint64 SettledBytes = 0;
        // Nothing is waiting or under way: whatever is asked and not settled was left to the
        // kernel and the flush.
        bool Idle = true;
    };
    TDeviceProgress Progress() const;

    // How many pieces may wait at most.
    static constexpr int MaxWaiting = 32;

private:
    struct TImpl;
    std::shared_ptr<TImpl> m_impl; // shared with the thread, which may outlive this
};
