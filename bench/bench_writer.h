#pragma once

#include <QStringList>

// The random draw over a full list of 100,000 files whose limit takes them all.
int BenchDraw(const QStringList &arguments);
// Copying 200 files of 5 MB into a folder on the same disk, beside `cp` and `sync`.
int BenchCopy(const QStringList &arguments);
