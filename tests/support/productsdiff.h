#pragma once

#include "catalogue/categorylistdetail.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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

// A reason as text: a route's own, or what a failed answer read tells.
inline QString reasonText(const QString &why)
{
    return why;
}

inline QString reasonText(const CategoryList::ReadFailure &failure)
{
    return failure.kind == CategoryList::ReadFailure::NoProductList
               ? QStringLiteral("no product list")
               : QStringLiteral("unreadable list: ") + failure.text;
}

// Why a read failed, empty when it did not.
template <typename E> QString failureOf(const Expected<CategoryList::Products, E> &read)
{
    return read ? QString() : reasonText(read.reason());
}

// What readAnswer gives for an answer whose cut list reads as list; nothing
// for an answer without a list.
inline CategoryList::AnswerRead asAnswerRead(std::optional<CategoryList::ListRead> list)
{
    if (!list)
        return failed(CategoryList::ReadFailure{CategoryList::ReadFailure::NoProductList, {}});
    if (!*list)
        return failed(
            CategoryList::ReadFailure{CategoryList::ReadFailure::UnreadableList, list->reason()});
    return std::move(**list);
}

// Empty when both reads give the same products, else what differs first.
inline QString differences(const CategoryList::Products &actual,
                           const CategoryList::Products &expected)
{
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

// The same for two reads that may have failed: the same reason, or the same products.
template <typename E>
QString differences(const Expected<CategoryList::Products, E> &actual,
                    const Expected<CategoryList::Products, E> &expected)
{
    const QString actualReason = failureOf(actual);
    const QString expectedReason = failureOf(expected);
    if (actual.ok() != expected.ok() || actualReason != expectedReason)
        return QStringLiteral("failure: \"%1\", expected \"%2\"").arg(actualReason, expectedReason);
    return actual ? differences(*actual, *expected) : QString();
}

} // namespace ProductsDiff
