// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lists/formatmb.h"
#include "core/platform/errors.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Language and country are both fixed, so the results do not depend on the machine's settings.
// What matters to the tests is the decimal separator: a comma here, a full stop in the English
// one.
const QLocale Russian(QLocale::Russian, QLocale::Russia);
const QLocale English(QLocale::English, QLocale::UnitedStates);

// Restores the default locale when a test ends, whatever happened in it.
class TDefaultLocale {
public:
    // m_previous is initialized before this body runs, so it has already taken the old default
    // when setDefault() replaces it.
    explicit TDefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~TDefaultLocale() { QLocale::setDefault(m_previous); }

private:
    // A default-constructed QLocale is a copy of the current default, which makes this the value
    // to go back to. Setting it after setDefault() would save the wrong one.
    QLocale m_previous;
};

// Rows under "," and the same rows under ".".
void AddInBothLocales(const char *name, double value, const QString &withComma) {
    QTest::addRow("%s ,", name) << Russian << value << withComma;
    QString withPoint = withComma;
    // Replaces every comma, which works because the expected texts have no comma but the decimal
    // one.
    withPoint.replace(u',', u'.');
    QTest::addRow("%s .", name) << English << value << withPoint;
}

} // namespace

// Checks three conversions: FormatMB() from a number to text, ParseMB() from text to a number, and
// MBTextToBytes() from text to whole bytes. All of them follow the default locale, so each test
// sets it from its data row first.
class TestFormatMB : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void format_data();
    void format();
    void parse_data();
    void parse();
    void roundTrip_data();
    void roundTrip();
    void parseFailure_data();
    void parseFailure();
    void bytes_data();
    void bytes();
};

void TestFormatMB::format_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // The documented examples.
    AddInBothLocales("0", 0.0, QStringLiteral("0,00"));
    AddInBothLocales("0.004", 0.004, QStringLiteral("0,00"));
    AddInBothLocales("0.005", 0.005, QStringLiteral("0,01"));
    AddInBothLocales("3.4567", 3.4567, QStringLiteral("3,46"));
    AddInBothLocales("12.345678", 12.345678, QStringLiteral("12,35"));
    AddInBothLocales("123.45678", 123.45678, QStringLiteral("123,46"));
    // The value is first rounded to five significant digits and then shown with two decimals:
    // 1234.5678 becomes 1234.6 and then "1234,60". Likewise 12345.678 becomes 12346.
    AddInBothLocales("1234.5678", 1234.5678, QStringLiteral("1234,60"));
    AddInBothLocales("12345.678", 12345.678, QStringLiteral("12346,00"));
    AddInBothLocales("99999.49", 99999.49, QStringLiteral("99999,00"));
    // Rounding to five digits gives 100000, which needs six places before the separator, so the
    // scientific form takes over. 99999.49 rounds to 99999 and stays fixed.
    AddInBothLocales("99999.5", 99999.5, QStringLiteral("1E05"));
    AddInBothLocales("123456.7", 123456.7, QStringLiteral("1,2346E05"));
    AddInBothLocales("1234567890", 1234567890.0, QStringLiteral("1,2346E09"));
    AddInBothLocales("-1.234", -1.234, QStringLiteral("-1,23"));

    // Carry, signs, the cases with no significant digit kept, and exponents.
    AddInBothLocales("carry adds a digit", 99.996, QStringLiteral("100,00"));
    AddInBothLocales("carry into the first decimal", 0.0995, QStringLiteral("0,10"));
    // The nearest double to 1.005 is about 1.00499999999999989. With 18 digits that is still below
    // the half, so it rounds down.
    AddInBothLocales("decided on 18 digits", 1.005, QStringLiteral("1,00"));
    // The sign is decided after rounding: -0.004 becomes zero and loses it, while -0.006 becomes
    // -0.01 and keeps it.
    AddInBothLocales("negative to zero has no sign", -0.004, QStringLiteral("0,00"));
    AddInBothLocales("negative zero", -0.0, QStringLiteral("0,00"));
    AddInBothLocales("negative to one hundredth", -0.006, QStringLiteral("-0,01"));
    AddInBothLocales("no digit kept", 0.0009, QStringLiteral("0,00"));
    AddInBothLocales("one digit kept", 0.05, QStringLiteral("0,05"));
    AddInBothLocales("trailing zeros dropped", 120000.0, QStringLiteral("1,2E05"));
    AddInBothLocales("negative scientific", -123456.7, QStringLiteral("-1,2346E05"));
    // The exponent has at least two digits, as in E05, and grows when it needs more.
    AddInBothLocales("three exponent digits", 1e100, QStringLiteral("1E100"));
}

void TestFormatMB::format() {
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    // This has to be a named local. An unnamed temporary would end with its own statement, and the
    // old locale would be back before the conversion.
    TDefaultLocale pinned(locale);
    QCOMPARE(FormatMB(value), text);
}

void TestFormatMB::parse_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("fixed ,") << Russian << QStringLiteral("1234,60") << 1234.6;
    QTest::newRow("fixed .") << English << QStringLiteral("1234.60") << 1234.6;
    QTest::newRow("negative") << Russian << QStringLiteral("-1,23") << -1.23;
    QTest::newRow("integer") << Russian << QStringLiteral("1000") << 1000.0;
    QTest::newRow("scientific ,") << Russian << QStringLiteral("1,2346E05") << 123460.0;
    QTest::newRow("scientific .") << English << QStringLiteral("1.2346E05") << 123460.0;
    QTest::newRow("scientific one digit") << Russian << QStringLiteral("1E05") << 100000.0;
    QTest::newRow("zero") << Russian << QStringLiteral("0,00") << 0.0;
}

void TestFormatMB::parse() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(double, value);
    TDefaultLocale pinned(locale);
    // QCOMPARE allows doubles a tiny relative difference, so the last bits need not match. Around
    // zero that allowance vanishes.
    QCOMPARE(ParseMB(text), value);
}

void TestFormatMB::roundTrip_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    // What is left after FormatMB() has rounded: 123456.7 is shown as "1,2346E05", which reads
    // back as 123460.
    QTest::addColumn<double>("shown");
    for (const QLocale &locale : {Russian, English}) {
        const QString name = locale.name();
        // The locale name keeps the row names apart, since the loop adds the same four cases
        // twice.
        QTest::addRow("%s scientific", qPrintable(name)) << locale << 123456.7 << 123460.0;
        QTest::addRow("%s large", qPrintable(name)) << locale << 1234567890.0 << 1234600000.0;
        QTest::addRow("%s fixed", qPrintable(name)) << locale << 1234.5678 << 1234.6;
        QTest::addRow("%s negative", qPrintable(name)) << locale << -1.234 << -1.23;
    }
}

// A size text parses back to the value the user sees, in either form.
void TestFormatMB::roundTrip() {
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(double, shown);
    TDefaultLocale pinned(locale);
    QCOMPARE(ParseMB(FormatMB(value)), shown);
}

void TestFormatMB::parseFailure_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << Russian << QString();
    QTest::newRow("leading space") << Russian << QStringLiteral(" 1,5");
    QTest::newRow("trailing space") << Russian << QStringLiteral("1,5 ");
    // A space between thousands is refused, not skipped.
    QTest::newRow("space inside") << Russian << QStringLiteral("1 000");
    QTest::newRow("other separator") << Russian << QStringLiteral("1.5");
    QTest::newRow("comma under full stop") << English << QStringLiteral("1,5");
    QTest::newRow("two separators") << Russian << QStringLiteral("1,2,3");
    QTest::newRow("word") << Russian << QStringLiteral("abc");
    QTest::newRow("sign only") << Russian << QStringLiteral("-");
    QTest::newRow("separator only") << Russian << QStringLiteral(",");
    QTest::newRow("exponent without digits") << Russian << QStringLiteral("1E");
    QTest::newRow("exponent only") << Russian << QStringLiteral("E05");
    QTest::newRow("trailing letter") << Russian << QStringLiteral("12Мб");
    // The text is well formed, but the number is too large for a double. It has to fail and not
    // come back as infinity.
    QTest::newRow("out of range") << Russian << QStringLiteral("1E999");
    QTest::newRow("not finite") << Russian << QStringLiteral("inf");
}

void TestFormatMB::parseFailure() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    TDefaultLocale pinned(locale);
    try {
        ParseMB(text);
        // Reached only when no exception came. Another exception type would not be caught below
        // and would leave the test.
        QFAIL("the text parsed");
    } catch (const EConvertError &error) {
        // The message quotes the text exactly as given, spaces included: " 1,5" appears as "'
        // 1,5'", and the empty text as two quotes.
        QCOMPARE(error.Message(), QStringLiteral("'") + text +
                                      QStringLiteral("' is not a valid floating point value"));
    }
}

void TestFormatMB::bytes_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("bytes");
    // A megabyte is 1,000,000 bytes here, not 1,048,576.
    QTest::newRow("whole megabytes") << Russian << QStringLiteral("200") << Q_INT64_C(200000000);
    QTest::newRow("a shown size") << Russian << QStringLiteral("1,00") << Q_INT64_C(1000000);
    QTest::newRow("full stop") << English << QStringLiteral("12.5") << Q_INT64_C(12500000);
    // 12.345678 has no exact double: computed from the digits, not from the double.
    QTest::newRow("six decimals") << Russian << QStringLiteral("12,345678") << Q_INT64_C(12345678);
    QTest::newRow("0,1 exactly") << Russian << QStringLiteral("0,1") << Q_INT64_C(100000);
    // 0.0000019 MB is 1.9 bytes, which gives 1.
    QTest::newRow("a fraction of a byte is dropped")
        << Russian << QStringLiteral("0,0000019") << Q_INT64_C(1);
    // This is -0.1 byte. Rounding goes down to -1, not towards zero.
    QTest::newRow("below zero rounds down")
        << Russian << QStringLiteral("-0,0000001") << Q_INT64_C(-1);
    QTest::newRow("scientific") << Russian << QStringLiteral("1,2346E05")
                                << Q_INT64_C(123460000000);
    // 15E-7 MB is 1.5 bytes: the exponent moves the decimal point before the fraction is dropped.
    QTest::newRow("small exponent") << Russian << QStringLiteral("15E-7") << Q_INT64_C(1);
    QTest::newRow("leading zeros") << Russian << QStringLiteral("000,50") << Q_INT64_C(500000);
    QTest::newRow("zero") << Russian << QStringLiteral("0,00") << Q_INT64_C(0);
    // A size that does not fit in qint64 stops at the largest value and neither wraps nor fails.
    QTest::newRow("beyond any size")
        << Russian << QStringLiteral("1E300") << std::numeric_limits<qint64>::max();
    QTest::newRow("tiny") << Russian << QStringLiteral("1E-300") << Q_INT64_C(0);
}

void TestFormatMB::bytes() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(qint64, bytes);
    TDefaultLocale pinned(locale);
    QCOMPARE(MBTextToBytes(text), bytes);
}

// Numbers, strings and locales need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestFormatMB)
#include "tst_formatmb.moc"
