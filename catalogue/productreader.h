#pragma once

#include "catalogue/categorylist.h"

#include <QString>
#include <QStringView>

// Reads a cut product array: the text form with RapidJSON's SAX reader, the UTF-8
// form with our own reader of a strict part of JSON. CategoryList::readAnswer
// chooses the form.
namespace ProductReader {

// The array as text.
CategoryList::Products fromText(QStringView arrayText);

// The array as UTF-8 bytes, cut from an answer that is decoded as UTF-8, read
// without decoding it first (Utf8JsonReader). True when it could be read so: the
// products are then those that fromText gives for the decoded text. False, and
// nothing set, for what only the text form reads exactly (escaped lone surrogates,
// numbers with an exponent) and for texts that are no array of objects.
bool fromUtf8(const char *data, qsizetype size, CategoryList::Products *products);

} // namespace ProductReader
