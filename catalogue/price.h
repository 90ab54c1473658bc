#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// A price: an integer of any length (kept as its decimal digits) or a double.
class Price
{
public:
    static Price fromInteger(const QString &digits); // "-?[0-9]+", canonical
    static Price fromDouble(double value);
    // A decimal text: with '.' or an exponent it is a double, else an integer.
    // False for anything else.
    static bool parse(QStringView text, Price *price);
    // The same for ASCII bytes: any other byte is refused, as its character is.
    static bool parse(QLatin1String text, Price *price);

    bool isInteger() const { return m_isInteger; }
    double toDouble() const { return m_double; }
    // Whether toDouble() is the price's exact value: any double, and integers
    // below 2^53 (an integer's nearest double stays below 2^53 only when the
    // integer does). Such prices compare as doubles.
    bool isExactDouble() const;
    QString display() const;

    // Numeric comparison: <0, 0, >0; 299 equals 299.0.
    static int compare(const Price &a, const Price &b);

private:
    // An integer that a double holds exactly needs no text of its own.
    void dropExactDigits();

    bool m_isInteger = true;
    QString m_digits;      // canonical integer text of an integer that is no exact double
    double m_double = 0.0; // the value (approximate for huge integers)
};

// It holds only a QString and plain values, which may move in memory as bytes.
Q_DECLARE_TYPEINFO(Price, Q_MOVABLE_TYPE);

// Number forms: integers exactly, doubles as the shortest round-trip text
// (299.0, 12.5, 1e+16, 1e-05).
QString formatDouble(double value);
