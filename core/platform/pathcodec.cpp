// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/pathcodec.h"

#include <sys/stat.h>

namespace {

constexpr char16_t EscapeBase = 0xDC00; // a byte b that does not decode is U+DC00 + b (b >= 0x80)

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of bytes (at most end), with its code
// point; 0 when the first byte does not begin a valid sequence. Overlong forms, encoded
// surrogates and code points above U+10FFFF are not valid.
int ValidSequence(const unsigned char *bytes, const unsigned char *end, char32_t &codePoint) {
    const unsigned char first = bytes[0];
    int length = 0;
    char32_t min = 0;
    if (first < 0x80) {
        codePoint = first;
        return 1;
    }
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        codePoint = first & 0x1F;
        min = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        codePoint = first & 0x0F;
        min = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        codePoint = first & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (end - bytes < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(bytes[i]))
            return 0;
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool IsEscapedByte(char16_t unit) {
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

void AppendUtf8(QByteArray &out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.append(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.append(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.append(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.append(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.append(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

QString FromNativeName(QByteArrayView bytes) {
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = begin + bytes.size();
    const auto *p = begin;
    while (p < end && *p < 0x80)
        ++p;
    if (p == end)
        return QString::fromLatin1(bytes); // the usual case: plain ASCII

    // Every byte gives at most one unit (a sequence of four bytes gives two), so the text is
    // written straight into room for as many units as there are bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const auto *ascii = begin; ascii < p; ++ascii)
        *out++ = *ascii;
    while (p < end) {
        if (*p < 0x80) {
            *out++ = *p++;
            continue;
        }
        char32_t codePoint = 0;
        const int length = ValidSequence(p, end, codePoint);
        if (length == 0) {
            *out++ = static_cast<char16_t>(EscapeBase + *p);
            ++p;
            continue;
        }
        if (codePoint < 0x10000) {
            *out++ = static_cast<char16_t>(codePoint);
        } else {
            *out++ = QChar::highSurrogate(codePoint);
            *out++ = QChar::lowSurrogate(codePoint);
        }
        p += length;
    }
    text.truncate(out - reinterpret_cast<const char16_t *>(text.constData()));
    return text;
}

void AppendNativeName(QByteArray &out, QStringView text) {
    const qsizetype size = text.size();
    const qsizetype start = out.size();
    qsizetype ascii = 0;
    while (ascii < size && text[ascii].unicode() < 0x80)
        ++ascii;
    // The usual name is plain ASCII: written straight into room for it.
    out.resize(start + ascii);
    char *to = out.data() + start;
    for (qsizetype i = 0; i < ascii; ++i)
        to[i] = static_cast<char>(text[i].unicode());
    for (qsizetype i = ascii; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            out.append(static_cast<char>(unit));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (IsEscapedByte(unit)) {
            out.append(static_cast<char>(unit - EscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(out, 0xFFFD); // a lone surrogate no name can hold
        } else {
            AppendUtf8(out, unit);
        }
    }
}

QByteArray ToNativeName(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    AppendNativeName(out, text);
    return out;
}

QString ForDisplay(const QString &text) {
    qsizetype i = 0;
    for (; i < text.size(); ++i)
        if (text[i].isSurrogate())
            break;
    if (i == text.size())
        return text;
    QString shown = text;
    for (; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

bool IsExistingFolder(const QString &path) {
    if (path.isEmpty())
        return false;
    struct stat st {};
    return ::stat(ToNativeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
