// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A size in megabytes as the user sees it: five significant digits at most, exactly two
// decimals with the locale's decimal separator, and from 99999.5 on the scientific form.
QString FormatMB(double value);

// Parses a size text (either form of FormatMB, the locale's decimal separator) strictly,
// the whole text; throws EConvertError "'%s' is not a valid floating point value".
double ParseMB(const QString &text);
// The same with the decimal separator given (QLocale().decimalPoint()), for a loop that parses
// many texts under one locale.
double ParseMB(const QString &text, const QString &decimalPoint);

// The size of a size text in bytes (1 MB = 1,000,000 bytes), computed exactly from its decimal
// digits and rounded down to a whole byte; held within the range of qint64. Refuses what
// ParseMB refuses, with the same error.
qint64 MBTextToBytes(const QString &text);
