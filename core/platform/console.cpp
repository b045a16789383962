// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/console.h"

#include <atomic>
#include <csignal>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Written by the handler and read by StopSignal(); 0 can stand for "none yet" because no signal
// has that number.
std::atomic<int> receivedStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    // Swaps only while the mark is still 0: SIGINT followed by SIGTERM leaves SIGINT.
    receivedStopSignal.compare_exchange_strong(none, signal);
}

} // namespace

void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    // Neither signal blocks the other, so one handler may interrupt the other; the atomic exchange
    // still keeps a single winner.
    sigemptyset(&action.sa_mask);
    // Calls in progress go on; the work looks at the mark between its steps.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() {
    return receivedStopSignal.load();
}

bool IsTerminal(std::FILE *stream) {
    return ::isatty(::fileno(stream)) == 1;
}

int TerminalColumns(std::FILE *stream) {
    struct winsize size = {};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    // Also 0 when the terminal answers but has no width set.
    return size.ws_col;
}
