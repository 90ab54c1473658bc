#pragma once

#include "catalogue/productreader.h"

#include <QString>
#include <QStringList>

// Comparing two reads of a product list, for tests and fuzz targets.
namespace ProductsDiff {

// A row as its six display texts.
inline QString rowText(const ProductRow &row)
{
    QStringList texts;
    for (int m = 0; m < ProductRow::columnCount; ++m)
        texts.append(row.display(m));
    return texts.join(QLatin1Char('|'));
}

// Empty when both reads give the same products, else what differs first.
inline QString differences(const ProductReader::Products &actual,
                           const ProductReader::Products &expected)
{
    if (actual.found != expected.found)
        return QStringLiteral("found: %1, expected %2").arg(actual.found).arg(expected.found);
    if (actual.ok != expected.ok || actual.error != expected.error)
        return QStringLiteral("error: \"%1\", expected \"%2\"").arg(actual.error, expected.error);
    if (actual.skipped != expected.skipped)
        return QStringLiteral("skipped: %1, expected %2").arg(actual.skipped).arg(expected.skipped);
    if (actual.rows.size() != expected.rows.size())
        return QStringLiteral("%1 rows, expected %2")
            .arg(actual.rows.size())
            .arg(expected.rows.size());
    for (int i = 0; i < actual.rows.size(); ++i) {
        const ProductRow &a = actual.rows.at(i);
        const ProductRow &e = expected.rows.at(i);
        if (rowText(a) != rowText(e))
            return QStringLiteral("row %1: %2, expected %3").arg(i).arg(rowText(a), rowText(e));
        if (a.price().isInteger() != e.price().isInteger() ||
            Price::compare(a.price(), e.price()) != 0)
            return QStringLiteral("row %1: price differs").arg(i);
    }
    return QString();
}

} // namespace ProductsDiff
