// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/ioresult.h"

#include <QtGlobal>

QString TIoError::Text() const {
    return Path + QStringLiteral(": ") + Reason;
}

TIoError TIoError::FromErrno(const QString &path, int error) {
    // Qt takes the text with strerror_r: safe on a job's worker thread.
    return {path, qt_error_string(error)};
}
