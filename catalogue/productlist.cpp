#include "catalogue/productlist.h"

#include <algorithm>
#include <cmath>
#include <vector>

QStringList ProductList::keywords(const QString &plainText)
{
    return plainText.split(QLatin1Char('\n'));
}

namespace {

// Names and keywords are a few dozen characters at most: a plain search beats
// the setup of a Boyer-Moore matcher per call. An empty keyword occurs in every
// name, the empty one too (where "not found" and "found at the end" look alike).
bool occursIn(const QString &keyword, const QString &name)
{
    return keyword.isEmpty() ||
           std::search(name.cbegin(), name.cend(), keyword.cbegin(), keyword.cend()) != name.cend();
}

bool occursInAny(const QStringList &keywords, const QString &name)
{
    return std::any_of(keywords.cbegin(), keywords.cend(),
                       [&](const QString &keyword) { return occursIn(keyword, name); });
}

// Indexes of the kept rows in result order: keyword by keyword, rows in order.
// One pass over the rows tests every keyword: each name is fetched from memory once.
std::vector<int> picksFor(const ProductRows &rows, const QStringList &keywords)
{
    std::vector<std::vector<int>> matches(static_cast<size_t>(keywords.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QString &name = rows.at(i).name;
        for (int k = 0; k < keywords.size(); ++k) {
            if (occursIn(keywords.at(k), name))
                matches[static_cast<size_t>(k)].push_back(i);
        }
    }
    std::vector<int> picks;
    for (const std::vector<int> &keywordMatches : matches)
        picks.insert(picks.end(), keywordMatches.cbegin(), keywordMatches.cend());
    return picks;
}

} // namespace

ProductRows ProductList::keepMatching(const ProductRows &rows, const QStringList &keywords)
{
    const std::vector<int> picks = picksFor(rows, keywords);
    ProductRows kept;
    kept.reserve(static_cast<int>(picks.size()));
    for (int pick : picks)
        kept.append(rows.at(pick));
    return kept;
}

ProductRows ProductList::keepMatching(ProductRows &&rows, const QStringList &keywords)
{
    const std::vector<int> picks = picksFor(rows, keywords);
    std::vector<int> lastPlace(static_cast<size_t>(rows.size()), -1);
    for (size_t place = 0; place < picks.size(); ++place)
        lastPlace[static_cast<size_t>(picks[place])] = static_cast<int>(place);

    ProductRow *source = rows.data();
    ProductRows kept;
    kept.reserve(static_cast<int>(picks.size()));
    for (size_t place = 0; place < picks.size(); ++place) {
        ProductRow &row = source[picks[place]];
        if (lastPlace[static_cast<size_t>(picks[place])] == static_cast<int>(place))
            kept.append(std::move(row));
        else
            kept.append(row);
    }
    return kept;
}

ProductRows ProductList::dropMatching(const ProductRows &rows, const QStringList &keywords)
{
    ProductRows kept;
    kept.reserve(rows.size());
    for (const ProductRow &row : rows) {
        if (!occursInAny(keywords, row.name))
            kept.append(row);
    }
    return kept;
}

// Moving the kept rows together touches no string's reference count, which
// copying does (one cache miss per string).
ProductRows ProductList::dropMatching(ProductRows &&rows, const QStringList &keywords)
{
    const auto unwanted = [&](const ProductRow &row) { return occursInAny(keywords, row.name); };
    rows.erase(std::remove_if(rows.begin(), rows.end(), unwanted), rows.end());
    return std::move(rows);
}

namespace {

// A row's place and its price as a double. Prices that a double holds exactly
// (Price::isExactDouble) compare without touching the row.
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
        const bool exact = !std::isnan(value) && price.isExactDouble();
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

ProductRows ProductList::workingList(ProductRows delivered, const FormSettings &settings)
{
    ProductRows rows = std::move(delivered);
    if (settings.includeSwitch != 0)
        rows = keepMatching(std::move(rows), keywords(settings.includeKeywords));
    if (settings.excludeSwitch != 0)
        rows = dropMatching(std::move(rows), keywords(settings.excludeKeywords));
    sortByPrice(rows, settings.sortId);
    return rows;
}
