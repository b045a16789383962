// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Runs work(0) to work(count - 1) at once, each on a thread of its own, and meanwhile (when
// given) on the calling thread; returns when all have returned. The threads are kept between calls
// (and a while after the last), so that work of a few milliseconds, spread over the cores, does not
// spend most of them making and ending threads; they give way to the interactive threads (see
// YieldToInteractiveThreads). For the parts of one job; work(i) may wait for meanwhile, never for
// work(j).
void RunOnWorkerThreads(int count, const std::function<void(int index)> &work,
                        const std::function<void()> &meanwhile = {});
