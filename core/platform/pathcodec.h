// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Names on the disk are bytes; the program's texts are UTF-16. The bytes of a name decode as
// UTF-8 where they are valid UTF-8; every byte that is not (a name copied from an old disk in a
// single-byte code page) becomes the lone surrogate U+DC80 + byte, which encodes back into that
// same byte. So every name the disk gives survives the round trip to a text and back, and a
// path built from such a text opens the same file. These two are the only conversion between
// names and texts; every call that hands a path to the system goes through ToNativeName.
QString FromNativeName(QByteArrayView bytes);
QByteArray ToNativeName(QStringView text);
// The same appended to out, for a caller that converts many names into one buffer of its own.
void AppendNativeName(QByteArray &out, QStringView text);

// The text as it can be shown: a byte that did not decode is shown as the replacement mark
// U+FFFD. The same text when there is none.
QString ForDisplay(const QString &text);

// True when the path names an existing folder (following links).
bool IsExistingFolder(const QString &path);
