// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lets the calling thread give way to the others of the process: long work on worker threads
// calls it, so that on a machine with few cores the thread of the window is never kept
// waiting behind it. Under no contention the thread runs as fast as before. A hint only.
void YieldToInteractiveThreads();
