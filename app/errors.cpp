/*
 * Adds a full stop to error texts that lack one, except empty texts.
 */
#include "app/errors.h"

QString ErrorTextForDisplay(const QString &message) {
    if (message.isEmpty() || message.endsWith(u'.'))
        return message;
    return message + u'.';
}
