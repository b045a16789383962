// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

// The display form of a path: a path of more than 50 characters (16-bit units) shows as
// its first 15, "<...>" and its last 30.
QString ShortenPath(const QString &path);

// The path without one trailing "/" (the root "/" gives an empty text).
QString RemoveTrailingSeparator(const QString &path);

// The folder that an edit names when the focus leaves it. While the edit still shows the
// form that the program put there for current (shortened or not, with or without its
// trailing "/"), it names current itself, not the display text. One trailing "/" is
// removed, but the root "/" stays whole.
QString FolderFromEdit(const QString &editText, const QString &current);

// Whether two texts name the same folder as full paths: a doubled or trailing "/" and "."
// components make no difference.
bool SameFolder(const QString &a, const QString &b);

// The key filter of the size field: the digits and Backspace pass, "." and "," (and the
// locale's own decimal separator) become the decimal separator of QLocale(), and every
// other character gives a null character, which drops it.
QChar FilterSizeKey(QChar key);

// A text put into the size field at once (a paste, a drop): only what the key filter lets
// in, each character as the filter turns it; Backspace puts nothing in.
QString FilterSizeText(const QString &text);
