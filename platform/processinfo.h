#pragma once

#include <QtGlobal>

// Memory figures of the running process, for the benchmark.

// The most memory the process has held in RAM at once so far, in bytes.
qint64 PeakResidentBytes();

// The bytes of the heap that are allocated and not yet freed; -1 where unknown.
qint64 HeapBytesInUse();
