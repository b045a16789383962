// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Memory and time figures of the running process, for the benchmark.

// The most memory the process has held in RAM at once so far, in bytes.
qint64 PeakResidentBytes();

// The memory the process holds in RAM now, in bytes; -1 where unknown.
qint64 ResidentBytes();

// The bytes of the heap that are allocated and not yet freed, whether or not they are in RAM
// yet; -1 where unknown.
qint64 HeapBytesInUse();

// The processor time the process has used so far, all its threads, user and system, in seconds.
double ProcessCpuSeconds();

// The same for the process's children that have ended and been waited for.
double ChildrenCpuSeconds();
