// The cut product array read both ways: straight from the UTF-8 bytes and as
// the text that the general route decodes them to. Where the byte route takes
// the array, both must give the same rows, skip count and error text.
#include "app/utf8.h"
#include "catalogue/categorylist.h"
#include "catalogue/productreader.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

namespace {

QString rowText(const ProductRow &row)
{
    QStringList texts;
    for (int m = 0; m < ProductRow::columnCount; ++m)
        texts.append(row.display(m));
    return texts.join(QLatin1Char('|'));
}

// Empty when both give the same, else what differs first.
QString differences(const ProductReader::Products &bytes, const ProductReader::Products &text)
{
    if (bytes.ok != text.ok || bytes.error != text.error)
        return QStringLiteral("error \"%1\" / \"%2\"").arg(bytes.error, text.error);
    if (bytes.skipped != text.skipped)
        return QStringLiteral("skipped %1 / %2").arg(bytes.skipped).arg(text.skipped);
    if (bytes.rows.size() != text.rows.size())
        return QStringLiteral("%1 rows / %2").arg(bytes.rows.size()).arg(text.rows.size());
    for (int i = 0; i < bytes.rows.size(); ++i) {
        const ProductRow &a = bytes.rows.at(i);
        const ProductRow &b = text.rows.at(i);
        if (rowText(a) != rowText(b))
            return QStringLiteral("row %1: %2 / %3").arg(i).arg(rowText(a), rowText(b));
        if (a.price().isInteger() != b.price().isInteger() ||
            Price::compare(a.price(), b.price()) != 0)
            return QStringLiteral("row %1: price").arg(i);
    }
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const std::optional<ProductReader::Products> fromBytes =
        ProductReader::fromUtf8(bytes, qsizetype(size));
    if (!fromBytes)
        return 0;
    const QString text = Utf8::decodeLenient(bytes, qsizetype(size));
    const ProductReader::Products fromText = CategoryList::readProducts(text);
    const QString differs = differences(*fromBytes, fromText);
    FUZZ_CHECK(differs.isEmpty(),
               differs + QStringLiteral("\non ") + FuzzCheck::shown(QByteArray(bytes, int(size))));
    return 0;
}
