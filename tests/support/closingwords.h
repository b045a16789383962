// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// A copy's closing message with the figures that depend on the disk taken out (the megabytes
// after the count of files copied, the free space left), for tests that check what was
// counted: "Готово\n\nСкопировано файлов: 2\nПропущено (файл с таким именем уже есть): 1".
inline QString CountsOf(QString message) {
    static const QRegularExpression megabytes(
        QStringLiteral("^(Скопировано файлов: \\d+) \\([^()\\n]+ МБ\\)$"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression freeSpace(
        QStringLiteral("\\nСвободно в конечной папке: [^\\n]*"));
    message.replace(megabytes, QStringLiteral("\\1"));
    message.remove(freeSpace);
    return message;
}

inline QStringList CountsOf(const QStringList &messages) {
    QStringList counts;
    for (const QString &message : messages)
        counts << CountsOf(message);
    return counts;
}

// What a copy run that copied every one of its files says, once CountsOf has taken its figures.
inline QString AllCopied(int files) {
    return QStringLiteral("Готово\n\nСкопировано файлов: %1").arg(files);
}
