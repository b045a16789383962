// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/formatmb.h"

#include "core/platform/errors.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace {

// The digits of |v| rounded to 18 significant digits: |v| = 0.d1d2...d18 × 10^Exponent.
struct TDecimalExpansion {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

TDecimalExpansion Expand(double value) {
    char buffer[64];
    // "-d.ddddddddddddddddde+XX": 18 significant digits, correctly rounded.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 17);
    TDecimalExpansion result;
    if (error != std::errc())
        return result;
    const char *p = buffer;
    if (*p == '-') {
        result.Negative = true;
        ++p;
    }
    for (; p != end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            result.Digits += *p;
    }
    int exponent = 0;
    if (p != end) {
        ++p;
        if (*p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }
    result.Exponent = exponent + 1;
    return result;
}

// Adds one unit in the last place; a carry out of the top digit gives "1" and one more
// digit before the decimal point.
void RoundUp(std::string &digits, int &exponent) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.assign(1, '1');
    ++exponent;
}

QString NonFinite(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

[[noreturn]] void ThrowNotAFloat(const QString &text) {
    throw EConvertError(
        QCoreApplication::translate("Errors", "'%1' is not a valid floating point value")
            .arg(text));
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

QString FormatMB(double value) {
    if (!std::isfinite(value))
        return NonFinite(value);

    const TDecimalExpansion expansion = Expand(value);
    int exponent = expansion.Exponent;
    // Five significant digits, and no more than two decimals.
    const int kept = std::min(5, exponent + 2);
    std::string digits;
    if (kept == 0) {
        if (!expansion.Digits.empty() && expansion.Digits.front() >= '5') {
            digits = "1"; // 0.01
            exponent = -1;
        }
    } else if (kept > 0) {
        digits = expansion.Digits.substr(0, static_cast<size_t>(kept));
        if (static_cast<size_t>(kept) < expansion.Digits.size() && expansion.Digits[kept] >= '5')
            RoundUp(digits, exponent);
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();

    const QString separator = QLocale().decimalPoint();
    if (digits.empty())
        return QStringLiteral("0") + separator + QStringLiteral("00"); // zero has no sign

    QString text;
    if (expansion.Negative)
        text += u'-';
    const auto digitAt = [&digits](int index) {
        return index >= 0 && index < static_cast<int>(digits.size())
                   ? QChar(QLatin1Char(digits[static_cast<size_t>(index)]))
                   : QChar(u'0');
    };

    if (exponent > 5) {
        text += digitAt(0);
        if (digits.size() > 1) {
            text += separator;
            text += QLatin1StringView(digits.data() + 1, static_cast<qsizetype>(digits.size() - 1));
        }
        const int shown = exponent - 1;
        text += u'E';
        if (shown < 0)
            text += u'-';
        text += QString::number(std::abs(shown)).rightJustified(2, u'0');
        return text;
    }

    if (exponent <= 0) {
        text += u'0';
    } else {
        for (int i = 0; i < exponent; ++i)
            text += digitAt(i);
    }
    text += separator;
    text += digitAt(exponent);
    text += digitAt(exponent + 1);
    return text;
}

namespace {

// The text in the form that std::from_chars reads ("-123.45e5"), or EConvertError when it is
// not strictly a size text.
std::string PlainNumber(const QString &text, const QString &separator) {
    const qsizetype length = text.size();
    qsizetype i = 0;
    std::string plain;
    plain.reserve(static_cast<size_t>(length) + 1);

    if (i < length && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            plain += '-';
        ++i;
    }
    int mantissaDigits = 0;
    for (; i < length && IsAsciiDigit(text[i]); ++i, ++mantissaDigits)
        plain += static_cast<char>(text[i].unicode());
    if (!separator.isEmpty() && QStringView(text).sliced(i).startsWith(separator)) {
        plain += '.';
        i += separator.size();
        for (; i < length && IsAsciiDigit(text[i]); ++i, ++mantissaDigits)
            plain += static_cast<char>(text[i].unicode());
    }
    if (mantissaDigits == 0)
        ThrowNotAFloat(text);

    if (i < length && (text[i] == u'E' || text[i] == u'e')) {
        plain += 'e';
        ++i;
        if (i < length && (text[i] == u'-' || text[i] == u'+')) {
            if (text[i] == u'-')
                plain += '-';
            ++i;
        }
        int exponentDigits = 0;
        for (; i < length && IsAsciiDigit(text[i]); ++i, ++exponentDigits)
            plain += static_cast<char>(text[i].unicode());
        if (exponentDigits == 0)
            ThrowNotAFloat(text);
    }
    if (i != length)
        ThrowNotAFloat(text);
    return plain;
}

std::string PlainNumber(const QString &text) {
    return PlainNumber(text, QLocale().decimalPoint());
}

} // namespace

double ParseMB(const QString &text) {
    return ParseMB(text, QLocale().decimalPoint());
}

double ParseMB(const QString &text, const QString &decimalPoint) {
    const std::string plain = PlainNumber(text, decimalPoint);
    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size())
        ThrowNotAFloat(text);
    return value;
}

qint64 MBTextToBytes(const QString &text) {
    const std::string plain = PlainNumber(text);
    // The same refusal as ParseMB's: a value beyond a double is no number either.
    double value = 0.0;
    if (std::from_chars(plain.data(), plain.data() + plain.size(), value).ec != std::errc())
        ThrowNotAFloat(text);
    // plain is [-]digits[.digits][e[-]digits]: gather value = mantissa × 10^exponent with an
    // integer mantissa, then move the decimal point six places for bytes.
    size_t p = 0;
    const bool negative = !plain.empty() && plain[0] == '-';
    if (negative)
        ++p;
    std::string mantissa;
    long long exponent = 6;
    bool inFraction = false;
    for (; p < plain.size() && plain[p] != 'e'; ++p) {
        if (plain[p] == '.') {
            inFraction = true;
            continue;
        }
        mantissa += plain[p];
        if (inFraction)
            --exponent;
    }
    if (p < plain.size()) {
        long long shown = 0;
        const auto [end, error] =
            std::from_chars(plain.data() + p + 1, plain.data() + plain.size(), shown);
        (void)end;
        // A double held the value, so a huge exponent goes with a mantissa of zeros or the
        // value is below a byte or above any size: clamp it into a range that keeps both.
        if (error != std::errc())
            shown = plain[p + 1] == '-' ? -100000 : 100000;
        exponent += std::clamp(shown, -100000LL, 100000LL);
    }
    const size_t firstDigit = mantissa.find_first_not_of('0');
    if (firstDigit == std::string::npos)
        return 0;
    mantissa.erase(0, firstDigit);

    constexpr qint64 Highest = std::numeric_limits<qint64>::max();
    // Digits behind the decimal point of bytes are dropped; whether any of them was not zero
    // decides the rounding of a negative value.
    bool fractionLeft = false;
    if (exponent < 0) {
        const size_t drop = static_cast<size_t>(
            std::min<long long>(-exponent, static_cast<long long>(mantissa.size())));
        fractionLeft = mantissa.find_first_not_of('0', mantissa.size() - drop) != std::string::npos;
        mantissa.resize(mantissa.size() - drop);
        exponent = 0;
    }
    // Whole bytes: the mantissa followed by exponent zeros; more than 19 digits leave qint64.
    if (static_cast<long long>(mantissa.size()) + exponent > 19)
        return negative ? -Highest : Highest;
    mantissa.append(static_cast<size_t>(exponent), '0');
    qint64 bytes = 0;
    for (const char digit : mantissa) {
        if (bytes > (Highest - (digit - '0')) / 10)
            return negative ? -Highest : Highest;
        bytes = bytes * 10 + (digit - '0');
    }
    // Rounded down, below zero too.
    return negative ? -bytes - (fractionLeft ? 1 : 0) : bytes;
}
