/*
 * Converts megabyte figures to text with two decimals and back, using the default locale's decimal
 * point both ways.
 */
#include "lists/formatmb.h"

#include "app/errors.h"

#include <QLocale>

// Placeholder until the exact formatting lands.
QString FormatMB(double value) {
    QString text = QString::number(value, 'f', 2);
    text.replace(u'.', QLocale().decimalPoint());
    return text;
}

double ParseMB(const QString &text) {
    QString plain = text;
    plain.replace(QLocale().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}
