// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>

// Asks the system to back a large block of memory with huge pages where it can: far fewer page
// faults when the block is first written and fewer address translations missed when it is read
// in random order. A hint only; small blocks and systems without it are left as they are.
void AdviseLargeBlock(void *begin, std::size_t bytes);

// Allocates the columns of large lists: a block large enough is offered huge pages, so that a
// list of a million rows is written and read in random order without a page fault and an
// address translation for every few rows.
template <typename T>
struct TLargeTableAllocator : std::allocator<T> {
    using value_type = T;
    TLargeTableAllocator() = default;
    template <typename U>
    TLargeTableAllocator(const TLargeTableAllocator<U> &) {}
    template <typename U>
    struct rebind {
        using other = TLargeTableAllocator<U>;
    };
    T *allocate(std::size_t count) {
        T *block = std::allocator<T>::allocate(count);
        if (count * sizeof(T) >= LargeBlockBytes)
            AdviseLargeBlock(block, count * sizeof(T));
        return block;
    }
    static constexpr std::size_t LargeBlockBytes = std::size_t(4) << 20;
};
template <typename T, typename U>
bool operator==(const TLargeTableAllocator<T> &, const TLargeTableAllocator<U> &) {
    return true;
}
