#pragma once

// How CategoryList::readAnswer cuts and reads an answer, for catalogue/*.cpp,
// tests, fuzz targets and benchmarks only: the program reads through
// CategoryList::readAnswer (catalogue/categorylist.h).

#include "catalogue/categorylist.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <optional>

namespace CategoryList {

// A read of a cut product list: its products, or why it is no JSON array of
// objects.
using ListRead = Expected<Products, QString>;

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

// Reads the cut text (a JSON array of product objects).
ListRead readProducts(QStringView arrayText, QLatin1String picturePrefix);

// The same for the cut bytes of a UTF-8 answer: the products and reasons that
// readProducts gives for the text that the answer decodes to. Most lists are read
// straight from the bytes; the rest is decoded and read as text.
ListRead readUtf8Products(const char *data, qsizetype size, QLatin1String picturePrefix);

} // namespace CategoryList

// The readers of a cut product array: the text form with RapidJSON's SAX reader
// (productreadertext.cpp), the UTF-8 form with our own reader of a strict part
// of JSON (productreaderbytes.cpp). CategoryList::readAnswer chooses the form.
// Each writes picturePrefix in front of every picture address.
namespace ProductReader {

using CategoryList::ListRead;
using CategoryList::Products;

// The array as text.
ListRead fromText(QStringView arrayText, QLatin1String picturePrefix);

// The array as UTF-8 bytes, cut from an answer that is decoded as UTF-8, read
// without decoding it first (Utf8JsonReader). When it can be read so, the
// products that fromText gives for the decoded text. Nothing for what only the
// text form reads exactly (escaped lone surrogates, numbers with an exponent)
// and for texts that are no array of objects: the text form then says why.
std::optional<Products> fromUtf8(const char *data, qsizetype size, QLatin1String picturePrefix);

// The same for the array at the start of the size bytes at data, when the array
// and blanks are followed by "}}" and hold no "}}" and no line feed: the bytes that
// the cut of the answer gives, read without cutting them first. Nothing for any
// other text: the caller then cuts and reads.
std::optional<Products> fromUtf8BeforeBraces(const char *data, qsizetype size,
                                             QLatin1String picturePrefix);

} // namespace ProductReader
