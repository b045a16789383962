// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files of the tests: written and read whole, made of bytes that tell them apart, and the
// names a folder holds.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The whole content of a file; empty when it cannot be read.
QByteArray ReadAll(const QString &path);

// Writes a file of the given content, making the folders on the way; false on any failure.
bool WriteAll(const QString &path, const QByteArray &bytes);

// Content that differs from file to file (by seed), and within a file from block to block.
QByteArray ContentOf(int seed, qint64 bytes);

// The names in a folder, hidden ones too, in name order.
QStringList EntriesOf(const QString &folder);
