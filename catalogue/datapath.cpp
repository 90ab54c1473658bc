/*
 * Joins the rows of several answers into one list, and narrows and orders such a list by the
 * form's choices. The two functions share no state; the first one's result can be moved into the
 * second.
 */
#include "catalogue/datapath.h"

#include "catalogue/categorylist.h"
#include "catalogue/productlist.h"

#include <vector>

ProductRows DataPath::rowsFromBodies(const QVector<QByteArray> &bodies)
{
    std::vector<ProductRows> answers;
    answers.reserve(static_cast<size_t>(bodies.size()));
    int count = 0;
    for (const QByteArray &body : bodies) {
        answers.push_back(CategoryList::readAnswer(body, QByteArray()).rows);
        count += answers.back().size();
    }
    // One block for all rows: growing it body by body would copy them over and over.
    ProductRows rows;
    rows.reserve(count);
    for (ProductRows &answer : answers) {
        for (ProductRow &row : answer)
            rows.append(std::move(row));
    }
    return rows;
}

// Each step moves the list on to the next. Sorting comes last, so rows that the filters drop are
// not sorted.
ProductRows DataPath::workingList(ProductRows delivered, const Choices &choices)
{
    ProductRows rows = std::move(delivered);
    if (choices.include)
        rows =
            ProductList::keepMatching(std::move(rows), ProductList::keywords(choices.includeText));
    if (choices.exclude)
        rows =
            ProductList::dropMatching(std::move(rows), ProductList::keywords(choices.excludeText));
    ProductList::sortByPrice(rows, choices.sortId);
    return rows;
}
