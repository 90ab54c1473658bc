#pragma once

#include "catalogue/productreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// The store's category list answers: cutting out the product array and reading it.
namespace CategoryList {

// The text after the first "productBriefInfoDTOList": whose line has a "}}" later on,
// up to that first "}}". A null view when there is none.
QStringView cutProductList(QStringView text);

// A run of bytes inside a body; data is null when there is none.
struct ByteRun
{
    const char *data = nullptr;
    qsizetype size = 0;

    bool isNull() const { return data == nullptr; }
};

// The same cut on the bytes of a UTF-8 answer, before decoding: the key, "}}" and
// the line feed are ASCII, so the run decodes to the text that the cut of the
// decoded answer gives.
ByteRun cutProductList(const QByteArray &body);

using Products = ProductReader::Products;

// Reads the cut text (a JSON array of product objects). Products whose applyId is
// not the number 0 are dropped without reading anything else of them.
Products readProducts(QStringView arrayText);

// The same for the cut bytes of a UTF-8 answer: the products and errors that
// readProducts gives for the text that the answer decodes to. Most lists are read
// straight from the bytes; the rest is decoded and read as text.
Products readUtf8Products(const char *data, qsizetype size);

// One category answer: the body decoded as HttpResponse::text() does it (by
// Utf8::codecFor the declared charset), its product list cut out and read. UTF-8 answers are cut
// and read as bytes, without decoding the whole body; the rows and errors are the same.
Products readAnswer(const QByteArray &body, const QByteArray &charset);

} // namespace CategoryList
