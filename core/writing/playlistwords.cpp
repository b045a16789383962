// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/writing/playlistwords.h"

#include <QCoreApplication>
#include <QDir>

// Builds the closing text of a playlist run: a note on what was left out stands in place of
// "Готово", then come a blank line and the path with native separators.
QString PlaylistClosingMessage(const QString &fileName, int files, const QString &notWrittenNote) {
    const QString written =
        QCoreApplication::translate("Writing", "Плейлист записан: %1 (файлов: %2)")
            .arg(QDir::toNativeSeparators(fileName))
            .arg(files);
    return (notWrittenNote.isEmpty() ? QCoreApplication::translate("Writing", "Готово")
                                     : notWrittenNote) +
           QStringLiteral("\n\n") + written;
}
