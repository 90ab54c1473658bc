// The cut product array read both ways: straight from the UTF-8 bytes and as
// the text that the general route decodes them to. Where the byte route takes
// the array, both must give the same rows, skip count and error text.
#include "base/utf8.h"
#include "catalogue/categorylistdetail.h"
#include "fuzzcheck.h"
#include "tests/support/productsdiff.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const QLatin1String prefix("https:");
    const std::optional<ProductReader::Products> fromBytes =
        ProductReader::fromUtf8(bytes, qsizetype(size), prefix);
    if (!fromBytes)
        return 0;
    const QString text = Utf8::decodeLenient(bytes, qsizetype(size));
    const ProductReader::ListRead fromText = CategoryList::readProducts(text, prefix);
    const QString differs =
        ProductsDiff::differences(ProductReader::ListRead(*fromBytes), fromText);
    FUZZ_CHECK(differs.isEmpty(),
               differs + QStringLiteral("\non ") + FuzzCheck::shown(QByteArray(bytes, int(size))));
    return 0;
}
