// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/largememory.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseLargeBlock(void *begin, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // Only whole huge pages inside the block can be given to it.
    constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(HugePage - 1);
    if (first < end)
        ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}
