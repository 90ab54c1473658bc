#include "catalogue/datapath.h"

#include "catalogue/categorylist.h"
#include "catalogue/productlist.h"

ProductRows DataPath::rowsFromBodies(const QVector<QByteArray> &bodies)
{
    ProductRows rows;
    for (const QByteArray &body : bodies) {
        // The (data, size) form: the QByteArray overload stops at a NUL byte.
        const QString text = QString::fromUtf8(body.constData(), body.size());
        const QStringView list = CategoryList::cutProductList(text);
        if (list.isNull())
            continue;
        CategoryList::Products products = CategoryList::readProducts(list);
        rows.reserve(rows.size() + products.rows.size());
        for (ProductRow &row : products.rows)
            rows.append(std::move(row));
    }
    return rows;
}

ProductRows DataPath::workingList(ProductRows delivered, const Choices &choices)
{
    ProductRows rows = std::move(delivered);
    if (choices.include)
        rows = ProductList::keepMatching(rows, ProductList::keywords(choices.includeText));
    if (choices.exclude)
        rows =
            ProductList::dropMatching(std::move(rows), ProductList::keywords(choices.excludeText));
    ProductList::sortByPrice(rows, choices.sortId);
    return rows;
}
