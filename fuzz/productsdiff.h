/*
 * Turns the first difference between two product reads into one line of text, going from the found
 * and ok flags and the error over the skip and row counts to the rows themselves, compared by
 * their shown columns and then by price.
 */
#pragma once

#include "catalogue/productreader.h"

#include <QString>
#include <QStringList>

namespace FuzzCheck {

inline QString rowText(const ProductRow &row)
{
    QStringList texts;
    for (int m = 0; m < ProductRow::columnCount; ++m)
        texts.append(row.display(m));
    return texts.join(QLatin1Char('|'));
}

// Empty when two reads give the same, else what differs first.
inline QString differences(const ProductReader::Products &a, const ProductReader::Products &b)
{
    if (a.found != b.found || a.ok != b.ok || a.error != b.error)
        return QStringLiteral("found %1 / %2, error \"%3\" / \"%4\"")
            .arg(a.found)
            .arg(b.found)
            .arg(a.error, b.error);
    if (a.skipped != b.skipped)
        return QStringLiteral("skipped %1 / %2").arg(a.skipped).arg(b.skipped);
    if (a.rows.size() != b.rows.size())
        return QStringLiteral("%1 rows / %2").arg(a.rows.size()).arg(b.rows.size());
    // The row counts are equal by now, so one index is in range for both lists.
    for (int i = 0; i < a.rows.size(); ++i) {
        const ProductRow &x = a.rows.at(i);
        const ProductRow &y = b.rows.at(i);
        if (rowText(x) != rowText(y))
            return QStringLiteral("row %1: %2 / %3").arg(i).arg(rowText(x), rowText(y));
        // Equal column texts do not settle it: the prices must also agree in isInteger and under
        // Price::compare.
        if (x.price().isInteger() != y.price().isInteger() ||
            Price::compare(x.price(), y.price()) != 0)
            return QStringLiteral("row %1: price").arg(i);
    }
    return QString();
}

} // namespace FuzzCheck
