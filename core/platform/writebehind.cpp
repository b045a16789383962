// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/writebehind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The most that one piece may grow to by joining, so that a piece under way keeps a slow
// device busy for a short while only.
constexpr qint64 MaxPieceBytes = 8 << 20;
// How much may be under way at once: enough to keep the device's queue full while the thread
// waits for the oldest piece.
constexpr qint64 MaxUnderWayBytes = 64 << 20;

struct TPiece {
    int CallerFd = -1; // the caller's descriptor, to tell which pieces go on from which
    int Fd = -1;       // the duplicate that the thread writes through and closes
    qint64 Offset = 0;
    qint64 Length = 0;
    qint64 AskedUpTo = 0; // every byte asked until this piece's end
};

} // namespace

struct TWriteBehind::TImpl {
    mutable std::mutex Lock;
    std::condition_variable Wake;
    std::deque<TPiece> Waiting;  // not started yet
    std::deque<TPiece> UnderWay; // started, oldest first, not seen on the device yet
    qint64 UnderWayBytes = 0;
    std::condition_variable PieceDone;
    int BusyCallerFd = -1;      // the caller's descriptor of the piece in the thread's hands
    bool BusyForgotten = false; // and the caller let go of it meanwhile
    bool Stop = false;
    qint64 AskedBytes = 0;
    qint64 SettledBytes = 0;
    std::thread Worker;

    void Settle(const TPiece &piece) { SettledBytes = std::max(SettledBytes, piece.AskedUpTo); }

    void Run() {
        std::unique_lock lock(Lock);
        for (;;) {
            Wake.wait(lock, [this] { return Stop || !Waiting.empty() || !UnderWay.empty(); });
            if (Stop)
                return;
            // A new piece is started while there is room under way; else the thread waits for
            // the oldest started one to reach the device.
            const bool start = !Waiting.empty() && UnderWayBytes < MaxUnderWayBytes;
            std::deque<TPiece> &from = start ? Waiting : UnderWay;
            const TPiece piece = from.front();
            from.pop_front();
            if (!start)
                UnderWayBytes -= piece.Length;
            BusyCallerFd = piece.CallerFd;
            BusyForgotten = false;
            lock.unlock();
            bool watched = false;
            if (start) {
                // A hint only: where the file system cannot start a write, the flush does it.
                watched = ::sync_file_range(piece.Fd, piece.Offset, piece.Length,
                                            SYNC_FILE_RANGE_WRITE) == 0;
            } else {
                // A failed write is the flush's to report.
                (void)::sync_file_range(piece.Fd, piece.Offset, piece.Length,
                                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                            SYNC_FILE_RANGE_WAIT_AFTER);
            }
            lock.lock();
            if (watched && !BusyForgotten && !Stop) {
                UnderWay.push_back(piece);
                UnderWayBytes += piece.Length;
            } else {
                ::close(piece.Fd);
                if (!BusyForgotten)
                    Settle(piece);
            }
            BusyCallerFd = -1;
            PieceDone.notify_all();
        }
    }

    // Closes the pieces that the thread does not hold, of fd or of every descriptor.
    void Drop(int fd, bool all) {
        const auto drop = [&](const TPiece &piece) {
            if (!all && piece.CallerFd != fd)
                return false;
            ::close(piece.Fd);
            return true;
        };
        std::erase_if(Waiting, drop);
        for (const TPiece &piece : UnderWay) {
            if (all || piece.CallerFd == fd)
                UnderWayBytes -= piece.Length;
        }
        std::erase_if(UnderWay, drop);
    }
};

TWriteBehind::TWriteBehind()
    : m_impl(std::make_shared<TImpl>()) {}

TWriteBehind::~TWriteBehind() {
    {
        const std::lock_guard lock(m_impl->Lock);
        m_impl->Stop = true;
        m_impl->Drop(-1, true);
    }
    m_impl->Wake.notify_one();
    // A slow device may hold the piece in the thread's hands for a while; a cancelled copy
    // does not wait for it. The thread ends by itself after that piece, and closes its
    // descriptor.
    if (m_impl->Worker.joinable())
        m_impl->Worker.detach();
}

void TWriteBehind::Forget(int fd, bool wait) {
    std::unique_lock lock(m_impl->Lock);
    m_impl->Drop(fd, false);
    if (m_impl->BusyCallerFd == fd)
        m_impl->BusyForgotten = true;
    if (wait)
        m_impl->PieceDone.wait(lock, [&] { return m_impl->BusyCallerFd != fd; });
}

void TWriteBehind::Start(int fd, qint64 offset, qint64 length) {
    if (fd < 0 || offset < 0 || length <= 0)
        return;
    {
        const std::lock_guard lock(m_impl->Lock);
        m_impl->AskedBytes += length;
        // A new file starts at offset 0, so it never joins a piece of a file that had its
        // descriptor's number before it. (Were it to, only a write of data already written
        // would be asked for.)
        if (!m_impl->Waiting.empty()) {
            TPiece &last = m_impl->Waiting.back();
            if (last.CallerFd == fd && last.Offset + last.Length == offset &&
                last.Length + length <= MaxPieceBytes) {
                last.Length += length;
                last.AskedUpTo = m_impl->AskedBytes;
                return;
            }
        }
        // Every piece held, waiting or under way, holds a descriptor.
        if (m_impl->Waiting.size() + m_impl->UnderWay.size() >= MaxWaiting)
            return;
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return;
        m_impl->Waiting.push_back({fd, copy, offset, length, m_impl->AskedBytes});
        if (!m_impl->Worker.joinable())
            m_impl->Worker = std::thread([impl = m_impl] { impl->Run(); });
    }
    m_impl->Wake.notify_one();
}

TWriteBehind::TDeviceProgress TWriteBehind::Progress() const {
    const std::lock_guard lock(m_impl->Lock);
    return {m_impl->AskedBytes, m_impl->SettledBytes,
            m_impl->Waiting.empty() && m_impl->UnderWay.empty() && m_impl->BusyCallerFd < 0};
}
