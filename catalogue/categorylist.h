#pragma once

#include "base/result.h"
#include "catalogue/productrow.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

// Reading the store's category list answers: the one way in for the program.
// How an answer is cut and read lies behind catalogue/categorylistdetail.h.
namespace CategoryList {

// What a readable product list gives.
struct Products
{
    ProductRows rows; // products with applyId 0, in array order
    int skipped = 0;  // products with applyId 0 but a missing or ill-typed member
};

// Why an answer gives no products.
struct ReadFailure
{
    enum Kind
    {
        NoProductList,  // the answer holds no product list
        UnreadableList, // the list is no JSON array of objects
    };
    Kind kind = NoProductList;
    QString text; // for an unreadable list, in the interface's words
};

using AnswerRead = Expected<Products, ReadFailure>;

// One category answer: the body decoded as HttpResponse::text() does it (by
// Utf8::codecFor the declared charset), its product list cut out and read.
// Products whose applyId is not the number 0 are dropped without reading
// anything else of them. Each picture address is picturePrefix (ASCII, the
// scheme that the caller's store serves pictures by) followed by productImg400,
// written straight into the row. UTF-8 answers are cut and read as bytes,
// without decoding the whole body; the rows and reasons are the same.
AnswerRead readAnswer(const QByteArray &body, const QByteArray &charset,
                      QLatin1String picturePrefix);

} // namespace CategoryList
