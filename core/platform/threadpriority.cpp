// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/threadpriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

void YieldToInteractiveThreads() {
    // On Linux a thread's nice value is its own; a few steps lower is enough for the scheduler
    // to run a waking interactive thread first.
    constexpr int Steps = 5;
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        (void)::setpriority(PRIO_PROCESS, thread, now + Steps);
}
