#pragma once

#include "catalogue/productrow.h"

#include <QString>
#include <QStringView>

#include <optional>

// Reads a cut product array: the text form with RapidJSON's SAX reader, the UTF-8
// form with our own reader of a strict part of JSON. CategoryList::readAnswer
// chooses the form.
namespace ProductReader {

// What a read of one product list gives.
struct Products
{
    bool found = false; // false: CategoryList::readAnswer found no product list in the answer
    bool ok = false;    // false: the cut text is not a JSON array of objects
    QString error;      // why, when !ok
    ProductRows rows;   // products with applyId 0, in array order
    int skipped = 0;    // products with applyId 0 but a missing or ill-typed member
};

// The array as text.
Products fromText(QStringView arrayText);

// The array as UTF-8 bytes, cut from an answer that is decoded as UTF-8, read
// without decoding it first (Utf8JsonReader). When it can be read so, the
// products that fromText gives for the decoded text. Nothing for what only the
// text form reads exactly (escaped lone surrogates, numbers with an exponent)
// and for texts that are no array of objects: the text form then says why.
std::optional<Products> fromUtf8(const char *data, qsizetype size);

// The same for the array at the start of the size bytes at data, when the array
// and blanks are followed by "}}" and hold no "}}" and no line feed: the bytes that
// the cut of the answer gives, read without cutting them first. Nothing for any
// other text: the caller then cuts and reads.
std::optional<Products> fromUtf8BeforeBraces(const char *data, qsizetype size);

} // namespace ProductReader
