// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/processinfo.h"

#include <cstdio>
#include <unistd.h>

#include <malloc.h>
#include <sys/resource.h>

// Asks the kernel and the C library's allocator for the process's own figures, afresh on each call
// and with no state kept between calls. A figure that cannot be had comes back as -1, not 0, so a
// caller must test for it before taking the difference of two readings.
qint64 PeakResidentBytes() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return static_cast<qint64>(usage.ru_maxrss) * 1024; // reported in kilobytes
}

qint64 ResidentBytes() {
    // /proc/self/statm: the program's size and its resident part, in pages.
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    if (read != 2)
        return -1;
    return static_cast<qint64>(resident) * ::sysconf(_SC_PAGESIZE);
}

qint64 HeapBytesInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = ::mallinfo2();
    // malloc maps some large blocks on their own; those are counted in hblkhd and not in uordblks,
    // so the sum is needed to include them.
    return static_cast<qint64>(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

namespace {

double CpuSecondsOf(int who) {
    rusage usage{};
    if (::getrusage(who, &usage) != 0)
        return -1;
    const auto seconds = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

double ProcessCpuSeconds() {
    return CpuSecondsOf(RUSAGE_SELF);
}

double ChildrenCpuSeconds() {
    return CpuSecondsOf(RUSAGE_CHILDREN);
}
