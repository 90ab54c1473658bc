#include "catalogue/fetchedrows.h"

#include "catalogue/categorylist.h"

ProductReader::Products FetchedRows::add(const QByteArray &body, const QByteArray &charset)
{
    ProductReader::Products products = CategoryList::readAnswer(body, charset);
    m_anyRead = m_anyRead || products.ok;
    m_count += products.rows.size();
    m_answers.push_back(std::move(products.rows));
    products.rows = ProductRows();
    return products;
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
