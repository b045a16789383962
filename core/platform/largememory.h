// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// Asks the system to back a large block of memory with huge pages where it can: far fewer page
// faults when the block is first written and fewer address translations missed when it is read
// in random order. A hint only; small blocks and systems without it are left as they are.
void AdviseLargeBlock(void *begin, std::size_t bytes);
