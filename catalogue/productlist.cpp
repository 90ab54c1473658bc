#include "catalogue/productlist.h"

#include <QStringMatcher>

#include <algorithm>
#include <cmath>
#include <vector>

QStringList ProductList::keywords(const QString &plainText)
{
    return plainText.split(QLatin1Char('\n'));
}

namespace {

// One matcher per keyword: the search tables are built once, not once per row.
QVector<QStringMatcher> matchersFor(const QStringList &keywords)
{
    QVector<QStringMatcher> matchers;
    matchers.reserve(keywords.size());
    for (const QString &keyword : keywords)
        matchers.append(QStringMatcher(keyword, Qt::CaseSensitive));
    return matchers;
}

bool occursIn(const QStringMatcher &matcher, const QString &name)
{
    return matcher.indexIn(name) >= 0;
}

bool occursInAny(const QVector<QStringMatcher> &matchers, const QString &name)
{
    return std::any_of(matchers.cbegin(), matchers.cend(),
                       [&](const QStringMatcher &matcher) { return occursIn(matcher, name); });
}

} // namespace

ProductRows ProductList::keepMatching(const ProductRows &rows, const QStringList &keywords)
{
    ProductRows kept;
    for (const QStringMatcher &matcher : matchersFor(keywords)) {
        for (const ProductRow &row : rows) {
            if (occursIn(matcher, row.name))
                kept.append(row);
        }
    }
    return kept;
}

ProductRows ProductList::dropMatching(const ProductRows &rows, const QStringList &keywords)
{
    const QVector<QStringMatcher> matchers = matchersFor(keywords);
    ProductRows kept;
    kept.reserve(rows.size());
    for (const ProductRow &row : rows) {
        if (!occursInAny(matchers, row.name))
            kept.append(row);
    }
    return kept;
}

// Moving the kept rows together touches no string's reference count, which
// copying does (one cache miss per string).
ProductRows ProductList::dropMatching(ProductRows &&rows, const QStringList &keywords)
{
    const QVector<QStringMatcher> matchers = matchersFor(keywords);
    const auto unwanted = [&](const ProductRow &row) { return occursInAny(matchers, row.name); };
    rows.erase(std::remove_if(rows.begin(), rows.end(), unwanted), rows.end());
    return std::move(rows);
}

namespace {

// A row's place and its price as a double. Prices that a double holds exactly
// (all doubles, integers below 2^53) compare without touching the row.
struct SortKey
{
    double value;
    bool exact;
    int index;
};

} // namespace

void ProductList::sortByPrice(ProductRows &rows, int sortId)
{
    if (sortId != ascendingId && sortId != descendingId)
        return;
    const bool descending = sortId == descendingId;

    const ProductRows &source = rows;
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(source.size()));
    for (int i = 0; i < source.size(); ++i) {
        const Price &price = source.at(i).price;
        const double value = price.toDouble();
        const bool exact =
            !std::isnan(value) && (!price.isInteger() || std::fabs(value) < 9007199254740992.0);
        keys.push_back(SortKey{value, exact, i});
    }
    const auto less = [&](const SortKey &a, const SortKey &b) {
        if (a.exact && b.exact)
            return descending ? b.value < a.value : a.value < b.value;
        const Price &left = source.at(a.index).price;
        const Price &right = source.at(b.index).price;
        return descending ? Price::compare(right, left) < 0 : Price::compare(left, right) < 0;
    };
    std::stable_sort(keys.begin(), keys.end(), less);

    // Rows move once, after the sort.
    ProductRow *unsorted = rows.data();
    ProductRows sorted;
    sorted.reserve(rows.size());
    for (const SortKey &key : keys)
        sorted.append(std::move(unsorted[key.index]));
    rows = std::move(sorted);
}
