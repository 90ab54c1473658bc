/*
 * Collects the rows of each answer separately and joins them when they are taken, keeping a
 * running total to size the joined list.
 */
#include "catalogue/fetchedrows.h"

#include "app/storeaddress.h"

Expected<int, CategoryList::ReadFailure> FetchedRows::add(const QByteArray &body,
                                                          const QByteArray &charset)
{
    CategoryList::AnswerRead products =
        CategoryList::readAnswer(body, charset, StoreAddress::pictureScheme());
    // A failed read returns before any member changes.
    if (!products)
        return failed(products.reason());
    // Set even when the list gave no rows.
    m_anyRead = true;
    // Counted before the move below empties the source.
    m_count += products->rows.size();
    m_answers.push_back(std::move(products->rows));
    return products->skipped;
}

ProductRows FetchedRows::takeRows()
{
    // One block for all rows: growing it answer by answer would copy them over and over.
    ProductRows rows;
    rows.reserve(m_count);
    for (ProductRows &answer : m_answers) {
        for (ProductRow &row : answer)
            rows.append(std::move(row));
    }
    m_answers.clear();
    m_count = 0;
    return rows;
}
