// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/writebehind.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The most that one piece may grow to by joining, so that a piece under way keeps a slow
// device busy for a short while only.
constexpr qint64 MaxPieceBytes = 8 << 20;

struct TPiece {
    int CallerFd = -1; // the caller's descriptor, to tell which pieces go on from which
    int Fd = -1;       // the duplicate that the thread writes through and closes
    qint64 Offset = 0;
    qint64 Length = 0;
};

} // namespace

struct TWriteBehind::TImpl {
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<TPiece> Waiting;
    std::condition_variable PieceDone;
    int BusyCallerFd = -1; // the caller's descriptor of the piece under way
    bool Stop = false;
    std::thread Worker;

    void Run() {
        std::unique_lock lock(Lock);
        for (;;) {
            Wake.wait(lock, [this] { return Stop || !Waiting.empty(); });
            if (Stop)
                return;
            const TPiece piece = Waiting.front();
            Waiting.pop_front();
            BusyCallerFd = piece.CallerFd;
            lock.unlock();
            // A hint only: where the file system cannot start a write, the flush does it.
            (void)::sync_file_range(piece.Fd, piece.Offset, piece.Length, SYNC_FILE_RANGE_WRITE);
            ::close(piece.Fd);
            lock.lock();
            BusyCallerFd = -1;
            PieceDone.notify_all();
        }
    }
};

TWriteBehind::TWriteBehind()
    : m_impl(std::make_shared<TImpl>()) {}

TWriteBehind::~TWriteBehind() {
    {
        const std::lock_guard lock(m_impl->Lock);
        m_impl->Stop = true;
        for (const TPiece &piece : m_impl->Waiting)
            ::close(piece.Fd);
        m_impl->Waiting.clear();
    }
    m_impl->Wake.notify_one();
    // A slow device may hold the piece under way for a while; a cancelled copy does not wait
    // for it. The thread ends by itself after that piece, and closes its descriptor.
    if (m_impl->Worker.joinable())
        m_impl->Worker.detach();
}

void TWriteBehind::Forget(int fd, bool wait) {
    std::unique_lock lock(m_impl->Lock);
    std::erase_if(m_impl->Waiting, [fd](const TPiece &piece) {
        if (piece.CallerFd != fd)
            return false;
        ::close(piece.Fd);
        return true;
    });
    if (wait)
        m_impl->PieceDone.wait(lock, [&] { return m_impl->BusyCallerFd != fd; });
}

void TWriteBehind::Start(int fd, qint64 offset, qint64 length) {
    if (fd < 0 || offset < 0 || length <= 0)
        return;
    {
        const std::lock_guard lock(m_impl->Lock);
        // A new file starts at offset 0, so it never joins a piece of a file that had its
        // descriptor's number before it. (Were it to, only a write of data already written
        // would be asked for.)
        if (!m_impl->Waiting.empty()) {
            TPiece &last = m_impl->Waiting.back();
            if (last.CallerFd == fd && last.Offset + last.Length == offset &&
                last.Length + length <= MaxPieceBytes) {
                last.Length += length;
                return;
            }
        }
        if (m_impl->Waiting.size() >= MaxWaiting)
            return;
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return;
        m_impl->Waiting.push_back({fd, copy, offset, length});
        if (!m_impl->Worker.joinable())
            m_impl->Worker = std::thread([impl = m_impl] { impl->Run(); });
    }
    m_impl->Wake.notify_one();
}
