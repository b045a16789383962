// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/testfiles.h"

#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Reads and writes whole files and makes repeatable bytes from a seed, so that a copy can be told
// from other files by its content.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes) {
    if (!MakeDir(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ContentOf(int seed, qint64 bytes) {
    QByteArray content(bytes, Qt::Uninitialized);
    // Adding 1 keeps seed 0 from starting at state 0.
    quint32 state = 2654435761u * static_cast<quint32>(seed + 1);
    for (qint64 at = 0; at < bytes; ++at) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits repeat quickly; the lowest just alternates.
        content[at] = static_cast<char>(state >> 24);
    }
    return content;
}

QStringList EntriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
