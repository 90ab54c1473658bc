#include "catalogue/productlist.h"

#include <algorithm>
#include <numeric>
#include <vector>

QStringList ProductList::keywords(const QString &plainText)
{
    return plainText.split(QLatin1Char('\n'));
}

ProductRows ProductList::keepMatching(const ProductRows &rows, const QStringList &keywords)
{
    ProductRows kept;
    for (const QString &keyword : keywords) {
        for (const ProductRow &row : rows) {
            if (row.name.contains(keyword))
                kept.append(row);
        }
    }
    return kept;
}

ProductRows ProductList::dropMatching(const ProductRows &rows, const QStringList &keywords)
{
    ProductRows kept;
    kept.reserve(rows.size());
    for (const ProductRow &row : rows) {
        const bool unwanted = std::any_of(keywords.cbegin(), keywords.cend(),
                                          [&](const QString &k) { return row.name.contains(k); });
        if (!unwanted)
            kept.append(row);
    }
    return kept;
}

void ProductList::sortByPrice(ProductRows &rows, int sortId)
{
    if (sortId != ascendingId && sortId != descendingId)
        return;
    const bool descending = sortId == descendingId;

    // Sorting positions moves ints instead of rows; the rows move once at the end.
    const ProductRows &source = rows;
    std::vector<int> order(static_cast<size_t>(source.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Price &left = source.at(descending ? b : a).price;
        const Price &right = source.at(descending ? a : b).price;
        return Price::compare(left, right) < 0;
    });

    ProductRow *unsorted = rows.data();
    ProductRows sorted;
    sorted.reserve(rows.size());
    for (int i : order)
        sorted.append(std::move(unsorted[i]));
    rows = std::move(sorted);
}
