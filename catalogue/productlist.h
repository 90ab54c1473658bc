#pragma once

#include "catalogue/productrow.h"
#include "settings/formsettings.h"

#include <QStringList>

// Keyword filters and the price sort of the working list.
namespace ProductList {

// The plain text split at every line feed; an empty text gives one empty keyword.
QStringList keywords(const QString &plainText);

// For each keyword in order, every row whose name contains it (case counts).
// Hand the list over (std::move) when it is not needed afterwards: each kept row
// is then moved at its last place in the result, and copied only for earlier ones.
ProductRows keepMatching(ProductRows rows, const QStringList &keywords);

// Drops every row whose name contains at least one keyword. A list handed over
// is filtered in place, no row copied.
ProductRows dropMatching(ProductRows rows, const QStringList &keywords);

constexpr int ascendingId = -2;
constexpr int descendingId = -3;

// Stable sort by price: -2 ascending, -3 descending, any other id keeps the order.
void sortByPrice(ProductRows &rows, int sortId);

// The working list of a fetch: the include filter when its switch is on, then
// the exclude filter likewise, then the price sort, as the form's settings say.
// Hand the delivered list over (std::move) when it is not needed afterwards: it
// is then filtered and sorted without copying its rows.
ProductRows workingList(ProductRows delivered, const FormSettings &settings);

} // namespace ProductList
