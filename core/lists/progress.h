// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The progress protocol of long operations: (ProgressStart, text, min, max, position) at every
// step, (ProgressStop, "", 0, 0, 0) at the end. False: the user confirmed a cancel.
using TProgressFunction = std::function<bool(const QString &action, const QString &operationText,
                                             qint32 min, qint32 max, qint32 position)>;

// Words under the progress bar that tell what the operation does (lines end with "\n"; an
// empty text clears them), and whether the bar only shows that work goes on (busy) rather
// than how far it is.
using TProgressWordsFunction = std::function<void(const QString &words, bool busy)>;

// The two actions of the protocol; they compare exactly.
inline QString ProgressStart() {
    return QStringLiteral("start");
}
inline QString ProgressStop() {
    return QStringLiteral("stop");
}
