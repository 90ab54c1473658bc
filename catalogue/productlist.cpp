#include "catalogue/productlist.h"

#include <algorithm>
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

ProductRows ProductList::keepMatching(ProductRows rows, const QStringList &keywords)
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

// Moving the kept rows together touches no string's reference count, which
// copying does (one cache miss per string).
ProductRows ProductList::dropMatching(ProductRows rows, const QStringList &keywords)
{
    const auto unwanted = [&](const ProductRow &row) { return occursInAny(keywords, row.name()); };
    rows.erase(std::remove_if(rows.begin(), rows.end(), unwanted), rows.end());
    return rows;
}

namespace {

struct SortKey
{
    std::uint64_t key;
    int index;
};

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

// Store prices are whole cents: as cents from the lowest price they make keys of
// a few dozen bits, which take two or three radix passes instead of six. A price
// is k cents when k / 100 gives it back; k is rounded from the price, so equal
// cents are equal prices and the cents keep the prices' order and their ties.
bool centKeys(const ProductRows &rows, bool descending, std::vector<SortKey> *keys, int *keyBits)
{
    constexpr double limit = 9007199254740992.0; // 2^53: cents that a double holds
    std::vector<std::int64_t> cents;
    cents.reserve(static_cast<size_t>(rows.size()));
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    for (const ProductRow &row : rows) {
        const Price &price = row.price();
        const double scaled = price.toDouble() * 100.0;
        if (!price.isExactDouble() || !(std::fabs(scaled) < limit))
            return false;
        const auto k = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
        if (static_cast<double>(k) / 100.0 != price.toDouble() + 0.0)
            return false;
        lowest = cents.empty() ? k : std::min(lowest, k);
        highest = cents.empty() ? k : std::max(highest, k);
        cents.push_back(k);
    }
    const auto span = static_cast<std::uint64_t>(highest - lowest);
    *keyBits = span == 0 ? 0 : 64 - __builtin_clzll(span);
    keys->clear();
    keys->reserve(cents.size());
    for (size_t i = 0; i < cents.size(); ++i) {
        const auto key =
            static_cast<std::uint64_t>(descending ? highest - cents[i] : cents[i] - lowest);
        keys->push_back(SortKey{key, static_cast<int>(i)});
    }
    return true;
}

// Any exact double price: its bits.
bool doubleKeys(const ProductRows &rows, bool descending, std::vector<SortKey> *keys)
{
    keys->clear();
    keys->reserve(static_cast<size_t>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const Price &price = rows.at(i).price();
        const double value = price.toDouble();
        if (std::isnan(value) || !price.isExactDouble())
            return false;
        const std::uint64_t key = orderedBits(value);
        keys->push_back(SortKey{descending ? ~key : key, i});
    }
    return true;
}

// A stable sort on the low keyBits bits of the keys, eleven bits a time from the
// lowest: no comparisons, and digits that all keys share cost no pass. Gives
// where the sorted keys lie, keys or buffer.
SortKey *radixSort(std::vector<SortKey> &keys, std::vector<SortKey> &buffer, int keyBits)
{
    constexpr int digitBits = 11;
    constexpr std::uint64_t digitMask = (1u << digitBits) - 1;
    const int passes = (keyBits + digitBits - 1) / digitBits;
    const size_t count = keys.size();
    std::vector<quint32> histograms(static_cast<size_t>(passes) << digitBits);
    for (const SortKey &key : keys) {
        for (int pass = 0; pass < passes; ++pass)
            ++histograms[(static_cast<size_t>(pass) << digitBits) +
                         ((key.key >> (digitBits * pass)) & digitMask)];
    }
    buffer.resize(count);
    SortKey *from = keys.data();
    SortKey *to = buffer.data();
    for (int pass = 0; pass < passes; ++pass) {
        quint32 *histogram = histograms.data() + (static_cast<size_t>(pass) << digitBits);
        const int shift = digitBits * pass;
        if (count == 0 || histogram[(from[0].key >> shift) & digitMask] == count)
            continue;
        quint32 place = 0;
        for (std::uint64_t digit = 0; digit <= digitMask; ++digit)
            place += std::exchange(histogram[digit], place);
        for (size_t i = 0; i < count; ++i)
            to[histogram[(from[i].key >> shift) & digitMask]++] = from[i];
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

    // Prices that a double holds exactly (Price::isExactDouble) sort by a key,
    // cents or bits; the rare list with another price sorts by comparing prices.
    std::vector<SortKey> keys;
    std::vector<SortKey> buffer;
    const SortKey *sortedKeys = nullptr;
    int keyBits = 0;
    if (centKeys(rows, descending, &keys, &keyBits)) {
        sortedKeys = radixSort(keys, buffer, keyBits);
    } else if (doubleKeys(rows, descending, &keys)) {
        sortedKeys = radixSort(keys, buffer, 64);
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
