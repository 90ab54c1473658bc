#pragma once

#include "catalogue/categorylist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdlib>

// A plain reading of a category answer that shares no code with the program's
// readers: Qt's regular expression cuts the list, QJsonDocument parses it. It
// tells whether a read agrees with it: empty when it does, else what differs.
// Outside what both read alike it sets *comparable to false: numbers that are
// integers of 2^53 and above (QJsonDocument keeps them as doubles only).
namespace ProductOracle {

// A price text as the store writes it: a decimal number, a point or an
// exponent making it a double.
inline QString expectedPrice(const QString &text, bool *valid)
{
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    *valid = decimal.match(text).hasMatch();
    if (!*valid || text.contains(QRegularExpression(QStringLiteral("[.eE]"))))
        return QString();
    QString digits = text;
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative || digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return negative && digits != QLatin1String("0") ? QLatin1Char('-') + digits : digits;
}

// A member that is a number or a text, against its display.
inline bool sameValue(const QJsonValue &value, const QString &display, bool *comparable)
{
    if (value.isString())
        return display == value.toString();
    if (std::fabs(value.toDouble()) >= 9007199254740992.0) {
        *comparable = false;
        return true;
    }
    return display.toDouble() == value.toDouble();
}

// QJsonDocument also takes what JSON has not: escapes such as \x, control
// characters in a text, numbers such as 1. and 00. Whether json holds none.
inline bool onlyJsonForms(const QString &json)
{
    static const QRegularExpression number(
        QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    bool inString = false;
    QString token;
    for (int i = 0; i < json.size(); ++i) {
        const QChar c = json.at(i);
        if (inString) {
            if (c.unicode() < 0x20)
                return false;
            if (c == QLatin1Char('"'))
                inString = false;
            else if (c == QLatin1Char('\\') && ++i < json.size() &&
                     !QStringLiteral("\"\\\\/bfnrtu").contains(json.at(i)))
                return false;
        } else if (c.isDigit() || QLatin1String(token.isEmpty() ? "+-." : "+-.eE").contains(c)) {
            token += c;
            continue;
        } else {
            inString = c == QLatin1Char('"');
        }
        if (!token.isEmpty() && !number.match(token).hasMatch())
            return false;
        token.clear();
    }
    return token.isEmpty() || number.match(token).hasMatch();
}

// answerRead is what CategoryList::readAnswer gave for answer, with "https:" as
// the picture prefix.
inline QString mismatch(const CategoryList::AnswerRead &answerRead, const QString &answer,
                        bool *comparable)
{
    static const QRegularExpression cut(QStringLiteral("\"productBriefInfoDTOList\":(.*?)}}"));
    const QRegularExpressionMatch match = cut.match(answer);
    const bool found =
        answerRead || answerRead.reason().kind != CategoryList::ReadFailure::NoProductList;
    if (found != match.hasMatch())
        return QStringLiteral("found: %1, reference %2").arg(found).arg(match.hasMatch());
    if (!match.hasMatch())
        return QString();
    const QJsonDocument document = QJsonDocument::fromJson(match.captured(1).toUtf8());
    bool arrayOfObjects = document.isArray() && onlyJsonForms(match.captured(1));
    const QJsonArray products = document.array();
    for (const QJsonValue &product : products)
        arrayOfObjects = arrayOfObjects && product.isObject();
    if (answerRead.ok() != arrayOfObjects)
        return QStringLiteral("ok: %1, reference %2").arg(answerRead.ok()).arg(arrayOfObjects);
    if (!arrayOfObjects)
        return QString();
    const CategoryList::Products &read = *answerRead;

    int row = 0;
    int skipped = 0;
    for (const QJsonValue &value : products) {
        const QJsonObject product = value.toObject();
        const QJsonValue applyId = product.value(QLatin1String("applyId"));
        if (!applyId.isDouble() || applyId.toDouble() != 0)
            continue;
        const auto text = [&](const char *member) {
            return product.value(QLatin1String(member)).isString();
        };
        const auto textOrNumber = [&](const char *member) {
            return text(member) || product.value(QLatin1String(member)).isDouble();
        };
        bool priceValid = false;
        const QString priceText = product.value(QLatin1String("refPrice")).toString();
        const QString integerPrice = expectedPrice(priceText, &priceValid);
        if (!text("productName") || !text("refPrice") || !priceValid ||
            !textOrNumber("totalCopyNumSum") || !text("sellPoint") || !text("productImg400") ||
            !textOrNumber("productId")) {
            ++skipped;
            continue;
        }
        if (row >= read.rows.size())
            return QStringLiteral("%1 rows, reference more").arg(read.rows.size());
        const ProductRow &got = read.rows.at(row++);
        const QString price = got.display(ProductRow::PriceColumn);
        const bool priceAgrees =
            integerPrice.isNull() ? !got.price().isInteger() &&
                                        got.price().toDouble() ==
                                            std::strtod(priceText.toLatin1().constData(), nullptr)
                                  : got.price().isInteger() && price == integerPrice;
        if (got.display(ProductRow::Name) !=
                product.value(QLatin1String("productName")).toString() ||
            !priceAgrees ||
            !sameValue(product.value(QLatin1String("totalCopyNumSum")),
                       got.display(ProductRow::Copies), comparable) ||
            got.display(ProductRow::SellPoint) !=
                product.value(QLatin1String("sellPoint")).toString() ||
            got.display(ProductRow::Picture) !=
                QLatin1String("https:") +
                    product.value(QLatin1String("productImg400")).toString() ||
            !sameValue(product.value(QLatin1String("productId")), got.display(ProductRow::Id),
                       comparable))
            return QStringLiteral("row %1 differs: %2")
                .arg(row - 1)
                .arg(QString::fromUtf8(QJsonDocument(product).toJson(QJsonDocument::Compact)));
    }
    if (row != read.rows.size())
        return QStringLiteral("%1 rows, reference %2").arg(read.rows.size()).arg(row);
    if (skipped != read.skipped)
        return QStringLiteral("skipped: %1, reference %2").arg(read.skipped).arg(skipped);
    return QString();
}

} // namespace ProductOracle
