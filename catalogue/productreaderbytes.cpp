// The UTF-8 form: our own reader of a strict part of JSON on the bytes as they
// came, for most lists; the text form reads the rest.

#include "catalogue/categorylistdetail.h"
#include "catalogue/productshandler.h"
#include "catalogue/utf8jsonreader.h"

#include <algorithm>
#include <string>
#include <utility>

using namespace ProductReading;

namespace {

// Rows for a list of size bytes: room for about as many products as a list of
// store answers holds, so that the list seldom grows and moves its rows.
ProductRows rowsFor(qsizetype size)
{
    constexpr qsizetype bytesPerProduct = 128; // fewer than the store's products take
    ProductRows rows;
    rows.reserve(static_cast<int>(std::min<qsizetype>(size / bytesPerProduct, 1 << 20)));
    return rows;
}

// Escaped strings are decoded into it: never more bytes than the text has.
char *scratchFor(qsizetype size)
{
    thread_local std::string scratch;
    if (scratch.size() < static_cast<size_t>(size))
        scratch.resize(static_cast<size_t>(size));
    return &scratch[0];
}

// The bytes read by a byte reader, WithinLine or not; taken(reader) reads them
// and tells whether the read stands.
template <bool WithinLine, typename Taken>
std::optional<ProductReader::Products> readBytes(const char *data, qsizetype size,
                                                 QLatin1String picturePrefix, Taken taken)
{
    ProductRows rows = rowsFor(size);
    ProductsHandler<Utf8Bytes> handler(&rows, picturePrefix);
    Utf8JsonReader<ProductsHandler<Utf8Bytes>, WithinLine> reader(data, size, scratchFor(size),
                                                                  &handler);
    if (!taken(reader))
        return std::nullopt;
    handler.finishRows();
    // The rows go straight into the result, which grows by doubling: no
    // per-thread list to keep, and no second move of each row.
    return ProductReader::Products{std::move(rows), handler.skipped()};
}

} // namespace

std::optional<ProductReader::Products> ProductReader::fromUtf8(const char *data, qsizetype size,
                                                               QLatin1String picturePrefix)
{
    return readBytes<false>(data, size, picturePrefix, [](auto &reader) { return reader.read(); });
}

std::optional<ProductReader::Products>
ProductReader::fromUtf8BeforeBraces(const char *data, qsizetype size, QLatin1String picturePrefix)
{
    return readBytes<true>(data, size, picturePrefix, [&](auto &reader) {
        const char *const arrayEnd = reader.readArray();
        return arrayEnd && data + size - arrayEnd >= 2 && arrayEnd[0] == '}' && arrayEnd[1] == '}';
    });
}
