#pragma once

#include "catalogue/fetchedrows.h"
#include "catalogue/price.h"
#include "catalogue/productrow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Category answers and product objects as the store writes them, rows made
// for tests, and what the tests read back, for tests and benchmarks alike.
namespace TestCatalogue {

// One product object. Member values are JSON texts as written; the `extra`
// members follow the others, and a member named again there is read with its
// later value.
struct ProductJson
{
    QString applyId = QStringLiteral("0");
    QString name;
    QString price = QStringLiteral("\"59.00\"");
    QString copies = QStringLiteral("10");
    QString sellPoint = QStringLiteral("\"好用\"");
    QString image = QStringLiteral("\"//img.example/a.jpg\"");
    QString id = QStringLiteral("\"100\"");
    QStringList extra;

    QString json() const
    {
        QStringList members = {QStringLiteral("\"applyId\":") + applyId,
                               QStringLiteral("\"productName\":\"") + name + QLatin1Char('"'),
                               QStringLiteral("\"refPrice\":") + price,
                               QStringLiteral("\"totalCopyNumSum\":") + copies,
                               QStringLiteral("\"sellPoint\":") + sellPoint,
                               QStringLiteral("\"productImg400\":") + image,
                               QStringLiteral("\"productId\":") + id};
        members += extra;
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
};

// A product with the default members but the given apply id (a JSON text) and name.
inline QString product(const QString &applyId, const QString &name, const QStringList &extra = {})
{
    ProductJson p;
    p.applyId = applyId;
    p.name = name;
    p.extra = extra;
    return p.json();
}

// A product on offer: five copies, a numeric id (a JSON number text).
inline QString offered(const QString &name, const QString &price, const QString &id,
                       int applyId = 0)
{
    ProductJson p;
    p.applyId = QString::number(applyId);
    p.name = name;
    p.price = QLatin1Char('"') + price + QLatin1Char('"');
    p.copies = QStringLiteral("5");
    p.sellPoint = QStringLiteral("\"好\"");
    p.image = QStringLiteral("\"//img/none.png\"");
    p.id = id;
    return p.json();
}

// A category answer around a product list given as its JSON text.
inline QByteArray answerWith(const QByteArray &list)
{
    return QByteArray("getFreeTabData(\n{\"code\":\"1\",\"data\":{\"productBriefInfoDTOList\":") +
           list + QByteArray("}})");
}

// A category answer listing the product objects.
inline QString categoryBody(const QStringList &products)
{
    const QByteArray list =
        (QLatin1Char('[') + products.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8();
    const QByteArray body = answerWith(list);
    return QString::fromUtf8(body.constData(), body.size());
}

// One row with the values a test cares about and the others empty; the price
// is a decimal text as the store writes it, none when empty.
inline ProductRow row(const QString &name, const QString &price = QString(),
                      const QString &picture = QString(), const QString &id = QString())
{
    Price value;
    if (!price.isEmpty())
        Price::parse(price, &value);
    return ProductRow(name, value, QString(), QString(), picture, id);
}

// Rows with these names and, where given, these prices.
inline ProductRows rows(const QStringList &names, const QStringList &prices = QStringList())
{
    ProductRows result;
    for (int i = 0; i < names.size(); ++i)
        result.append(row(names.at(i), prices.value(i)));
    return result;
}

inline QStringList names(const ProductRows &rows)
{
    QStringList result;
    for (const ProductRow &row : rows)
        result.append(row.name().toString());
    return result;
}

// The rows of bodies at hand, read as the fetch reads its answers; a body
// without a declared charset is UTF-8, one without a readable list adds no rows.
inline ProductRows rowsFromBodies(const QVector<QByteArray> &bodies)
{
    FetchedRows fetched;
    for (const QByteArray &body : bodies)
        static_cast<void>(fetched.add(body, QByteArray())); // what the log tells
    return fetched.takeRows();
}

} // namespace TestCatalogue
