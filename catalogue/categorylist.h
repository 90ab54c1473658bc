#pragma once

#include "catalogue/productrow.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The store's category list answers: cutting out the product array and reading it.
namespace CategoryList {

// Category codes of checkBox_4 .. checkBox_7, in box order.
const QStringList &codes();

// The text after the first "productBriefInfoDTOList": whose line has a "}}" later on,
// up to that first "}}". A null view when there is none.
QStringView cutProductList(QStringView text);

struct Products
{
    bool ok = false;  // false: the cut text is not a JSON array of objects
    QString error;    // why, when !ok
    ProductRows rows; // products with applyId 0, in array order
    int skipped = 0;  // products with applyId 0 but a missing or ill-typed member
};

// Reads the cut text (a JSON array of product objects). Products whose applyId is
// not the number 0 are dropped without reading anything else of them.
Products readProducts(QStringView arrayText);

} // namespace CategoryList
