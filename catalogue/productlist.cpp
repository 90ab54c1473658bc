#include "catalogue/productlist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

QStringList ProductList::keywords(const QString &plainText)
{
    return plainText.split(QLatin1Char('\n'));
}

namespace {

// Names and keywords are a few dozen characters at most: a plain search beats
// the setup of a Boyer-Moore matcher per call. An empty keyword occurs in every
// name, the empty one too (where "not found" and "found at the end" look alike).
bool occursIn(const QString &keyword, QStringView name)
{
    return keyword.isEmpty() ||
           std::search(name.cbegin(), name.cend(), keyword.cbegin(), keyword.cend()) != name.cend();
}

bool occursInAny(const QStringList &keywords, QStringView name)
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
        const QStringView name = rows.at(i).name();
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
        if (!occursInAny(keywords, row.name()))
            kept.append(row);
    }
    return kept;
}

// Moving the kept rows together touches no string's reference count, which
// copying does (one cache miss per string).
ProductRows ProductList::dropMatching(ProductRows &&rows, const QStringList &keywords)
{
    const auto unwanted = [&](const ProductRow &row) { return occursInAny(keywords, row.name()); };
    rows.erase(std::remove_if(rows.begin(), rows.end(), unwanted), rows.end());
    return std::move(rows);
}

namespace {

// A price as a key whose order as an unsigned integer is the order of the
// doubles; -0.0 and 0.0 are one price.
std::uint64_t orderedBits(double value)
{
    value += 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr std::uint64_t signBit = std::uint64_t{1} << 63;
    return (bits & signBit) != 0 ? ~bits : bits | signBit;
}

struct SortKey
{
    std::uint64_t key;
    int index;
};

// A stable sort by key, a byte at a time from the lowest: no comparisons, and
// bytes that all keys share (the high ones of prices alike in size, the low
// ones of whole prices) cost no pass. Gives where the sorted keys lie, keys or buffer.
SortKey *radixSort(std::vector<SortKey> &keys, std::vector<SortKey> &buffer)
{
    constexpr int passes = sizeof(std::uint64_t);
    const size_t count = keys.size();
    std::array<std::array<quint32, 256>, passes> histograms{};
    for (const SortKey &key : keys) {
        for (int pass = 0; pass < passes; ++pass)
            ++histograms[pass][(key.key >> (8 * pass)) & 0xff];
    }
    buffer.resize(count);
    SortKey *from = keys.data();
    SortKey *to = buffer.data();
    for (int pass = 0; pass < passes; ++pass) {
        std::array<quint32, 256> &histogram = histograms[pass];
        const int shift = 8 * pass;
        if (count == 0 || histogram[(from[0].key >> shift) & 0xff] == count)
            continue;
        quint32 place = 0;
        for (quint32 &bucket : histogram)
            place += std::exchange(bucket, place);
        for (size_t i = 0; i < count; ++i)
            to[histogram[(from[i].key >> shift) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

} // namespace

void ProductList::sortByPrice(ProductRows &rows, int sortId)
{
    if (sortId != ascendingId && sortId != descendingId)
        return;
    const bool descending = sortId == descendingId;

    // Prices that a double holds exactly (Price::isExactDouble) sort by their
    // bits; the rare list with another price sorts by comparing prices.
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    bool allExact = true;
    for (int i = 0; i < rows.size() && allExact; ++i) {
        const Price &price = rows.at(i).price();
        const double value = price.toDouble();
        allExact = !std::isnan(value) && price.isExactDouble();
        const std::uint64_t key = orderedBits(value);
        keys.push_back(SortKey{descending ? ~key : key, i});
    }
    std::vector<SortKey> buffer;
    const SortKey *sortedKeys = nullptr;
    if (allExact) {
        sortedKeys = radixSort(keys, buffer);
    } else {
        keys.clear();
        for (int i = 0; i < rows.size(); ++i)
            keys.push_back(SortKey{0, i});
        const auto less = [&](const SortKey &a, const SortKey &b) {
            const int order = Price::compare(rows.at(a.index).price(), rows.at(b.index).price());
            return descending ? order > 0 : order < 0;
        };
        std::stable_sort(keys.begin(), keys.end(), less);
        sortedKeys = keys.data();
    }

    // Rows move once, after the sort.
    ProductRow *unsorted = rows.data();
    ProductRows sorted;
    sorted.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        sorted.append(std::move(unsorted[sortedKeys[i].index]));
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
