// The text form: RapidJSON's reader in place on a copy of the text, read once
// more for the few texts that RapidJSON alone refuses (numbers too big for a
// double, escaped lone surrogates).

#include "catalogue/categorylistdetail.h"
#include "catalogue/productshandler.h"

#include <rapidjson/error/error.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace ProductReading;

namespace {

bool isDigit16(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Blanks every number with an exponent or more than 300 integer digits outside
// strings, as a JSON lexer finds them; whatever is malformed is left for the
// reader to refuse where it would anyway.
BigNumbers<char16_t> blankBigNumbers(std::u16string &buffer, const char16_t *original)
{
    BigNumbers<char16_t> big;
    big.buffer = buffer.data();
    big.original = original;
    const size_t n = buffer.size();
    size_t i = 0;
    while (i < n) {
        const char16_t c = buffer[i];
        if (c == u'"') {
            for (++i; i < n && buffer[i] != u'"'; ++i) {
                if (buffer[i] == u'\\')
                    ++i;
            }
            ++i;
            continue;
        }
        if (c != u'-' && !isDigit16(c)) {
            ++i;
            continue;
        }
        const size_t start = i;
        if (buffer[i] == u'-')
            ++i;
        const size_t digits = i;
        if (i < n && buffer[i] == u'0') {
            ++i;
        } else {
            while (i < n && isDigit16(buffer[i]))
                ++i;
        }
        if (i == digits)
            continue;
        const size_t integerDigits = i - digits;
        if (i + 1 < n && buffer[i] == u'.' && isDigit16(buffer[i + 1])) {
            for (++i; i < n && isDigit16(buffer[i]);)
                ++i;
        }
        bool exponent = false;
        if (i < n && (buffer[i] == u'e' || buffer[i] == u'E')) {
            size_t e = i + 1;
            if (e < n && (buffer[e] == u'+' || buffer[e] == u'-'))
                ++e;
            if (e < n && isDigit16(buffer[e])) {
                exponent = true;
                for (i = e; i < n && isDigit16(buffer[i]);)
                    ++i;
            }
        }
        if (exponent || integerDigits > 300) {
            big.spans.emplace_back(start, static_cast<SizeType>(i - start));
            buffer[start] = u'0';
            std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                      buffer.begin() + static_cast<std::ptrdiff_t>(i), u' ');
        }
    }
    return big;
}

int hexValue16(char16_t c)
{
    return c < 0x80 ? Utf8::hexValue(static_cast<char>(c)) : -1;
}

// The code unit of the escape "\\uXXXX" at text[i], or -1.
long escapedUnit(const char16_t *text, size_t n, size_t i)
{
    if (i + 6 > n || text[i] != u'\\' || text[i + 1] != u'u')
        return -1;
    long unit = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const int digit = hexValue16(text[k]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// RapidJSON refuses an escaped high surrogate that no escaped low one follows,
// which JSON readers such as Python's keep as the lone code unit. The text is
// copied with each such escape, in strings, replaced by its unit, which RapidJSON
// passes through as it is; shortened gets the copy's offset of each, in order.
std::u16string keepLoneSurrogates(const char16_t *text, size_t n, std::vector<size_t> *shortened)
{
    std::u16string copy;
    copy.reserve(n);
    size_t i = 0;
    while (i < n) {
        const char16_t c = text[i];
        copy += c;
        ++i;
        if (c != u'"')
            continue;
        while (i < n && text[i] != u'"') {
            if (text[i] != u'\\') {
                copy += text[i++];
                continue;
            }
            const long unit = escapedUnit(text, n, i);
            if (unit >= 0xd800 && unit <= 0xdbff) {
                const long next = escapedUnit(text, n, i + 6);
                if (next >= 0xdc00 && next <= 0xdfff) {
                    copy.append(text + i, 12);
                    i += 12;
                } else {
                    shortened->push_back(copy.size());
                    copy += static_cast<char16_t>(unit);
                    i += 6;
                }
                continue;
            }
            // any other escape: the backslash and the character it escapes
            copy += text[i++];
            if (i < n)
                copy += text[i++];
        }
        if (i < n)
            copy += text[i++];
    }
    return copy;
}

// RapidJSON's refusals in the words of the interface.
QString parseErrorText(rapidjson::ParseErrorCode code)
{
    switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
        return CatalogueMessages::jsonEmpty();
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return CatalogueMessages::jsonAfterArray();
    case rapidjson::kParseErrorValueInvalid:
        return CatalogueMessages::jsonBadValue();
    case rapidjson::kParseErrorObjectMissName:
        return CatalogueMessages::jsonNoMemberName();
    case rapidjson::kParseErrorObjectMissColon:
        return CatalogueMessages::jsonNoColon();
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return CatalogueMessages::jsonNoCommaOrBrace();
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return CatalogueMessages::jsonNoCommaOrBracket();
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        return CatalogueMessages::jsonBadUnicodeEscape();
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
        return CatalogueMessages::jsonBadSurrogateEscape();
    case rapidjson::kParseErrorStringEscapeInvalid:
        return CatalogueMessages::jsonBadEscape();
    case rapidjson::kParseErrorStringMissQuotationMark:
        return CatalogueMessages::jsonNoClosingQuote();
    case rapidjson::kParseErrorStringInvalidEncoding:
        return CatalogueMessages::jsonBadEncoding();
    case rapidjson::kParseErrorNumberTooBig:
        return CatalogueMessages::jsonNumberTooBig();
    case rapidjson::kParseErrorNumberMissFraction:
        return CatalogueMessages::jsonNoFraction();
    case rapidjson::kParseErrorNumberMissExponent:
        return CatalogueMessages::jsonNoExponent();
    default:
        return CatalogueMessages::jsonSyntax();
    }
}

// Parses the buffer in place: strings and numbers stay in it until the rows are
// built. Each thread reuses its buffer across the categories of a fetch: a fresh
// one each time costs a page fault per 4 KB. original is the text the buffer was
// filled with.
ProductReader::ListRead readInPlace(std::u16string &buffer, const char16_t *original,
                                    QLatin1String picturePrefix)
{
    constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    ProductRows rows;
    BigNumbers<char16_t> bigNumbers;
    bool numbersBlanked = false;
    std::u16string surrogatesKept; // the text with lone surrogate escapes as their units
    std::vector<size_t> shortened;
    const char16_t *source = original;
    for (;;) {
        rapidjson::GenericInsituStringStream<Utf16> stream(&buffer[0]);
        rapidjson::GenericReader<Utf16, Utf16> reader;
        ProductsHandler<Utf16> handler(&rows, picturePrefix,
                                       numbersBlanked ? &bigNumbers : nullptr);
        const rapidjson::ParseResult result = reader.Parse<flags>(stream, handler);
        if (!result.IsError() && stream.Tell() == buffer.size()) {
            handler.finishRows();
            return ProductReader::Products{std::move(rows), handler.skipped()};
        }

        rows.clear();
        // Rare: read once more, with the buffer as it was and the big numbers blanked.
        if (result.Code() == rapidjson::kParseErrorNumberTooBig && !numbersBlanked) {
            buffer.assign(source, buffer.size());
            bigNumbers = blankBigNumbers(buffer, source);
            numbersBlanked = true;
            continue;
        }
        // Rare too: read once more with the lone surrogates kept (and the big
        // numbers blanked again if they were).
        if (result.Code() == rapidjson::kParseErrorStringUnicodeSurrogateInvalid &&
            source == original) {
            surrogatesKept = keepLoneSurrogates(original, buffer.size(), &shortened);
            source = surrogatesKept.data();
            buffer = surrogatesKept;
            if (numbersBlanked)
                bigNumbers = blankBigNumbers(buffer, source);
            continue;
        }
        // An error's place in the text as it was given.
        const auto placeOf = [&shortened](size_t offset) {
            const auto before = std::lower_bound(shortened.begin(), shortened.end(), offset);
            return static_cast<qint64>(offset + 5 * size_t(before - shortened.begin())) + 1;
        };
        if (result.IsError() && result.Code() == rapidjson::kParseErrorTermination)
            return failed(handler.refusal());
        if (result.IsError())
            return failed(CatalogueMessages::jsonError(placeOf(result.Offset()),
                                                       parseErrorText(result.Code())));
        // The reader stops at a NUL character as at the end of the text.
        return failed(CatalogueMessages::jsonError(
            placeOf(stream.Tell()), parseErrorText(rapidjson::kParseErrorDocumentRootNotSingular)));
    }
}

} // namespace

ProductReader::ListRead ProductReader::fromText(QStringView arrayText, QLatin1String picturePrefix)
{
    thread_local std::u16string buffer;
    buffer.assign(arrayText.utf16(), static_cast<size_t>(arrayText.size()));
    return readInPlace(buffer, arrayText.utf16(), picturePrefix);
}
