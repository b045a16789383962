// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/errors.h"

#include <QCoreApplication>

// Throws write failures with a translated text and punctuates error texts.
void ThrowWriteError(const QString &fileName) {
    throw EWriteError(QCoreApplication::translate("Errors", "Unable to write to %1").arg(fileName));
}

QString ErrorTextForDisplay(const QString &message) {
    // An empty text stays empty rather than becoming a lone full stop.
    if (message.isEmpty() || message.endsWith(u'.'))
        return message;
    return message + u'.';
}
