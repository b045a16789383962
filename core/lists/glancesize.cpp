// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/glancesize.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

QString GlanceSize(qint64 bytes) {
    if (bytes <= 0)
        return {};
    double value = static_cast<double>(bytes) / 1e6;
    if (value < 1.0)
        return QCoreApplication::translate("Totals", "< 1 МБ");
    constexpr int UnitCount = 3;
    const QString units[UnitCount] = {QCoreApplication::translate("Totals", "МБ"),
                                      QCoreApplication::translate("Totals", "ГБ"),
                                      QCoreApplication::translate("Totals", "ТБ")};
    int unit = 0;
    // A value that rounds to 1024 reads better as 1 of the next unit.
    while (unit + 1 < UnitCount && std::round(value) >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    // Three figures need no grouping, and a glance is quicker without it.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const bool oneDecimal = std::round(value * 10.0) < 100.0;
    QString number = oneDecimal ? locale.toString(std::round(value * 10.0) / 10.0, 'f', 1)
                                : locale.toString(std::round(value), 'f', 0);
    //: A rough size: "≈ 683 ГБ".
    return QCoreApplication::translate("Totals", "≈ %1 %2").arg(number, units[unit]);
}

QString ExactBytesText(qint64 bytes) {
    //: An exact size in bytes, its digits grouped.
    return QCoreApplication::translate("Totals", "%1 байт").arg(QLocale().toString(bytes));
}
