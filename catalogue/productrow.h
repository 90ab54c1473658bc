#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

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
    bool m_isInteger = true;
    QString m_digits = QStringLiteral("0"); // canonical integer text when m_isInteger
    double m_double = 0.0;                  // the value (approximate for huge integers)
};

// One trial product, in the table's column order.
struct ProductRow
{
    enum Column
    {
        Name = 0,
        PriceColumn = 1,
        Copies = 2,
        SellPoint = 3,
        Picture = 4,
        Id = 5
    };
    static constexpr int columnCount = 6;

    QString name;
    Price price;
    QString copies; // display text of totalCopyNumSum
    QString sellPoint;
    QString picture; // "https:" + productImg400
    QString id;      // display text of productId

    // The display text of value m (0..5).
    QString display(int m) const;
};

// Both hold only QStrings and plain values, which may move in memory as bytes: a
// growing QVector of rows then reallocates instead of moving each row.
Q_DECLARE_TYPEINFO(Price, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(ProductRow, Q_MOVABLE_TYPE);

using ProductRows = QVector<ProductRow>;

// Number forms: integers exactly, doubles as the shortest round-trip text
// (299.0, 12.5, 1e+16, 1e-05).
QString formatDouble(double value);

// The decimal text of a value of up to smallIntegerDigits digits. Copy counts
// and prices repeat from product to product: the program makes one text per
// value, which rows then share.
QString smallIntegerText(int value);
constexpr int smallIntegerDigits = 4;
constexpr int smallIntegerLimit = 10000;

Q_DECLARE_METATYPE(ProductRow)
Q_DECLARE_METATYPE(ProductRows)
