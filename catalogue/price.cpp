#include "catalogue/price.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// NaN sorts above everything and equals itself, so sorting stays well defined.
int compareDoubles(double a, double b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    if (std::isnan(a))
        return std::isnan(b) ? 0 : 1;
    return -1;
}

// Both canonical ("0", "59", "-12", no leading zeros).
int compareIntegerTexts(QStringView a, QStringView b)
{
    const bool aNegative = a.startsWith(QLatin1Char('-'));
    const bool bNegative = b.startsWith(QLatin1Char('-'));
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;
    int magnitude = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : sign(a.compare(b));
    return aNegative ? -magnitude : magnitude;
}

// glibc prints an integral double's exact value with "%.0f".
QString exactIntegerText(double integral)
{
    if (integral == 0.0)
        return QStringLiteral("0");
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, "%.0f", integral);
    return QString::fromLatin1(buffer, length);
}

int compareIntegerWithDouble(const QString &digits, double value)
{
    if (std::isnan(value))
        return -1;
    if (std::isinf(value))
        return value > 0 ? -1 : 1;
    const double floorValue = std::floor(value);
    const int order = compareIntegerTexts(digits, exactIntegerText(floorValue));
    if (order != 0)
        return order;
    return value > floorValue ? -1 : 0;
}

// Canonical digits of "[+-]?[0-9]+" in ASCII: no leading zeros, no plus sign,
// and no "-0".
QString canonicalInteger(const char *begin, const char *end)
{
    bool negative = false;
    if (begin != end && (*begin == '-' || *begin == '+'))
        negative = *begin++ == '-';
    while (end - begin > 1 && *begin == '0')
        ++begin;
    if (end - begin == 1 && *begin == '0')
        negative = false;
    const int length = static_cast<int>(end - begin);
    QString digits(length + (negative ? 1 : 0), Qt::Uninitialized);
    QChar *out = digits.data();
    if (negative)
        *out++ = QLatin1Char('-');
    std::transform(begin, end, out, [](char c) { return QLatin1Char(c); });
    return digits;
}

constexpr double exactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Prices are mostly "1299.00": digits with at most one point, up to 15 digits
// in all, which make an integer that a double holds exactly.
struct PlainDecimal
{
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = -1; // -1: no point

    // Dividing by an exact power of ten rounds once, correctly, as from_chars
    // does (Clinger's fast path).
    double value() const
    {
        return static_cast<double>(mantissa) / exactPowersOfTen[std::max(fractionDigits, 0)];
    }
};

Q_ALWAYS_INLINE std::optional<PlainDecimal> plainDecimal(const char *begin, const char *end)
{
    // Digits past the fifteenth may wrap the mantissa: such texts are refused below.
    PlainDecimal decimal;
    const char *p = begin;
    for (; p != end && isDigit(*p); ++p)
        decimal.mantissa = decimal.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    decimal.digits = static_cast<int>(p - begin);
    if (p != end && *p == '.') {
        const char *const fraction = ++p;
        for (; p != end && isDigit(*p); ++p)
            decimal.mantissa = decimal.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        decimal.fractionDigits = static_cast<int>(p - fraction);
        decimal.digits += decimal.fractionDigits;
    }
    if (p != end || decimal.digits == 0 || decimal.digits > 15)
        return std::nullopt;
    return decimal;
}

// The double nearest to an ASCII decimal text that std::from_chars accepts (no sign).
// Out of range texts go to infinity or zero, as strtod and Python's float do.
double decimalToDouble(const char *begin, const char *end)
{
    if (const std::optional<PlainDecimal> decimal = plainDecimal(begin, end))
        return decimal->value();
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(begin, end, value);
    if (result.ec != std::errc::result_out_of_range)
        return value;

    // The decimal order of the first significant digit tells overflow from underflow.
    long long order = 0;
    bool seenPoint = false;
    bool seenSignificant = false;
    const char *p = begin;
    for (; p != end && (isDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (!seenSignificant) {
            if (*p != '0')
                seenSignificant = true;
            if (seenPoint)
                --order;
        } else if (!seenPoint) {
            ++order;
        }
    }
    if (p != end) { // exponent
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-')
            negativeExponent = *p++ == '-';
        long long exponent = 0;
        for (; p != end; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1LL << 40);
        order += negativeExponent ? -exponent : exponent;
    }
    return order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The nearest double to a canonical integer text.
double integerValue(QStringView canonical)
{
    const bool negative = canonical.startsWith(QLatin1Char('-'));
    std::string ascii;
    for (QChar c : canonical.mid(negative ? 1 : 0))
        ascii.push_back(static_cast<char>(c.unicode()));
    const double magnitude = decimalToDouble(ascii.data(), ascii.data() + ascii.size());
    return negative ? -magnitude : magnitude;
}

// Python's repr layout: the shortest round-trip digits, fixed notation for
// 1e-4 <= |x| < 1e16 with at least one digit after the point, else exponent form.
QString formatFinite(double value)
{
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char *p = buffer;
    const char *end = result.ptr;

    QString text;
    text.reserve(32);
    if (*p == '-') {
        text.append(QLatin1Char('-'));
        ++p;
    }
    char digits[32];
    int digitCount = 0;
    for (; p != end && *p != 'e'; ++p) {
        if (*p != '.')
            digits[digitCount++] = *p;
    }
    // p is at 'e'; the exponent has a sign and at least two digits.
    const bool negativeExponent = p[1] == '-';
    int exponent = 0;
    for (p += 2; p != end; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
        exponent = -exponent;

    if (exponent < -4 || exponent >= 16) {
        text.append(QLatin1Char(digits[0]));
        if (digitCount > 1) {
            text.append(QLatin1Char('.'));
            text.append(QLatin1String(digits + 1, digitCount - 1));
        }
        char exponentText[8];
        const int length = std::snprintf(exponentText, sizeof exponentText, "e%+03d", exponent);
        text.append(QLatin1String(exponentText, length));
    } else if (exponent < 0) {
        text.append(QLatin1String("0."));
        text.append(QString(-exponent - 1, QLatin1Char('0')));
        text.append(QLatin1String(digits, digitCount));
    } else {
        const int integerDigits = exponent + 1;
        if (digitCount <= integerDigits) {
            text.append(QLatin1String(digits, digitCount));
            text.append(QString(integerDigits - digitCount, QLatin1Char('0')));
            text.append(QLatin1String(".0"));
        } else {
            text.append(QLatin1String(digits, integerDigits));
            text.append(QLatin1Char('.'));
            text.append(QLatin1String(digits + integerDigits, digitCount - integerDigits));
        }
    }
    return text;
}

} // namespace

Price Price::fromInteger(const QString &digits)
{
    Price price;
    price.m_isInteger = true;
    const QByteArray ascii = digits.toLatin1();
    price.m_digits = canonicalInteger(ascii.constBegin(), ascii.constEnd());
    price.m_double = integerValue(price.m_digits);
    price.dropExactDigits();
    return price;
}

Price Price::fromDouble(double value)
{
    Price price;
    price.m_isInteger = false;
    price.m_double = value;
    return price;
}

bool Price::parse(QStringView text, Price *price)
{
    QVarLengthArray<char, 64> ascii(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0x7f)
            return false;
        ascii[i] = static_cast<char>(c);
    }
    return parse(QLatin1String(ascii.constData(), ascii.size()), price);
}

bool Price::parse(QLatin1String text, Price *price)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    // Most prices are "1299" or "1299.00": read in one pass, to the price that
    // the general reading below gives.
    if (const std::optional<PlainDecimal> decimal = plainDecimal(begin, end)) {
        price->m_isInteger = decimal->fractionDigits < 0;
        price->m_digits.clear(); // integers below 10^15 are exact doubles
        price->m_double = decimal->value();
        return true;
    }

    // [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
    const char *p = begin;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char *numberBegin = p;

    int mantissaDigits = 0;
    while (p != end && isDigit(*p)) {
        ++p;
        ++mantissaDigits;
    }
    bool isInteger = true;
    if (p != end && *p == '.') {
        isInteger = false;
        ++p;
        while (p != end && isDigit(*p)) {
            ++p;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        isInteger = false;
        ++p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p != end && isDigit(*p))
            ++p;
    }
    if (p != end)
        return false;

    const double magnitude = decimalToDouble(numberBegin, end);
    if (isInteger) {
        *price = Price();
        price->m_digits = canonicalInteger(begin, end);
        price->m_double = negative ? -magnitude + 0.0 : magnitude; // no -0.0 for "-0"
        price->dropExactDigits();
    } else {
        *price = fromDouble(negative ? -magnitude : magnitude);
    }
    return true;
}

bool Price::isExactDouble() const
{
    return !m_isInteger || std::fabs(m_double) < 9007199254740992.0;
}

void Price::dropExactDigits()
{
    if (isExactDouble())
        m_digits.clear();
}

QString Price::display() const
{
    if (!m_isInteger)
        return formatDouble(m_double);
    return isExactDouble() ? QString::number(static_cast<qint64>(m_double)) : m_digits;
}

int Price::compare(const Price &a, const Price &b)
{
    if (a.isExactDouble() && b.isExactDouble())
        return compareDoubles(a.m_double, b.m_double);
    if (a.m_isInteger && b.m_isInteger)
        return compareIntegerTexts(a.m_digits, b.m_digits);
    if (a.m_isInteger)
        return compareIntegerWithDouble(a.m_digits, b.m_double);
    return -compareIntegerWithDouble(b.m_digits, a.m_double);
}

QString formatDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return formatFinite(value);
}
