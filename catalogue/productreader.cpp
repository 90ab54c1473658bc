#include "catalogue/productreader.h"

#include "app/storeaddress.h"
#include "base/utf8.h"
#include "catalogue/messages.h"
#include "catalogue/utf8jsonreader.h"

// A lone low-surrogate escape (\udc00) trips an encoder assertion; the code unit
// is kept as it is, like any other unpaired surrogate in the text.
#define RAPIDJSON_ASSERT(x) static_cast<void>(0)
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using rapidjson::SizeType;
using Utf16 = rapidjson::UTF16<char16_t>;
using Utf8Bytes = rapidjson::UTF8<char>;

// The members that make a ProductRow; everything else in a product is ignored.
enum Member
{
    ApplyId,
    ProductName,
    RefPrice,
    TotalCopyNumSum,
    SellPoint,
    ProductImg400,
    ProductId,
    MemberCount,
    OtherMember = MemberCount
};

template <typename Word> Word wordAt(const char *bytes)
{
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The key has as many units as the name (without its NUL), 4 to 16. Two
// overlapping words compare it whole, without a call to memcmp.
template <size_t N> bool keyIs(const char *key, const char (&name)[N])
{
    constexpr size_t length = N - 1;
    static_assert(length >= 4 && length <= 16, "names of 4 to 16 bytes");
    using Word = std::conditional_t<length >= 8, std::uint64_t, std::uint32_t>;
    constexpr size_t last = length - sizeof(Word);
    return wordAt<Word>(key) == wordAt<Word>(name) &&
           wordAt<Word>(key + last) == wordAt<Word>(name + last);
}

template <size_t N> bool keyIs(const char16_t *key, const char (&name)[N])
{
    return std::equal(name, name + N - 1, key,
                      [](char c, char16_t unit) { return static_cast<char16_t>(c) == unit; });
}

template <typename Ch> Member memberOf(const Ch *key, SizeType length)
{
    switch (length) {
    case 7:
        return keyIs(key, "applyId") ? ApplyId : OtherMember;
    case 8:
        return keyIs(key, "refPrice") ? RefPrice : OtherMember;
    case 9:
        if (keyIs(key, "sellPoint"))
            return SellPoint;
        return keyIs(key, "productId") ? ProductId : OtherMember;
    case 11:
        return keyIs(key, "productName") ? ProductName : OtherMember;
    case 13:
        return keyIs(key, "productImg400") ? ProductImg400 : OtherMember;
    case 15:
        return keyIs(key, "totalCopyNumSum") ? TotalCopyNumSum : OtherMember;
    default:
        return OtherMember;
    }
}

// Texts as they lie in the parse buffer, in either form, written into the
// rows' block.

void writeText(ProductRowMaker &maker, const char16_t *data, SizeType length)
{
    maker.append(QStringView(data, static_cast<qsizetype>(length)));
}

void writeText(ProductRowMaker &maker, const char *data, SizeType length)
{
    // A unit per byte at most.
    char16_t *out = maker.room(static_cast<qsizetype>(length));
    if (char16_t *end = Utf8::decodeTo(data, static_cast<qsizetype>(length), out))
        maker.wrote(end);
    else
        maker.append(Utf8::decodeLenient(data, static_cast<qsizetype>(length)));
}

// Numbers are ASCII in both forms.
void writeAscii(ProductRowMaker &maker, const char16_t *data, SizeType length)
{
    writeText(maker, data, length);
}

void writeAscii(ProductRowMaker &maker, const char *data, SizeType length)
{
    maker.append(QLatin1String(data, static_cast<int>(length)));
}

bool parsePrice(const char16_t *data, SizeType length, Price *price)
{
    return Price::parse(QStringView(data, static_cast<qsizetype>(length)), price);
}

// Price refuses a byte above 0x7f as it refuses the character that it is part of.
bool parsePrice(const char *data, SizeType length, Price *price)
{
    return Price::parse(QLatin1String(data, static_cast<int>(length)), price);
}

// A JSON number (already validated) is an integer when it has only digits
// after its sign: no point, no exponent.
template <typename Ch> bool isIntegerText(const Ch *number, SizeType length)
{
    const SizeType first = length > 0 && number[0] == Ch('-') ? 1 : 0;
    return std::all_of(number + first, number + length,
                       [](Ch c) { return static_cast<unsigned>(c - Ch('0')) <= 9; });
}

// A JSON number (already validated) equal to zero: 0, -0, 0.0, 0e5, or a double
// that underflows to zero.
template <typename Ch> bool isZero(const Ch *number, SizeType length, bool integer)
{
    if (length == 1) // the applyId of nearly every product
        return number[0] == Ch('0');
    if (integer || isIntegerText(number, length))
        return std::all_of(number, number + length,
                           [](Ch c) { return c == Ch('0') || c == Ch('-'); });
    Price value;
    return parsePrice(number, length, &value) && value.toDouble() == 0.0;
}

// The number form of a JSON number: integers digit for digit, doubles shortest.
template <typename Ch>
void writeNumber(ProductRowMaker &maker, const Ch *number, SizeType length, bool integer)
{
    if (!integer && !isIntegerText(number, length)) {
        Price value;
        parsePrice(number, length, &value);
        maker.append(value.display());
    } else if (length == 2 && number[0] == Ch('-') && number[1] == Ch('0')) {
        maker.append(QLatin1String("0"));
    } else {
        writeAscii(maker, number, length);
    }
}

enum class Kind : unsigned char
{
    Missing,
    Text,
    Number,  // any JSON number
    Integer, // a number that the reader found to be an integer
    Other
};

// A member's value as it lies in the parse buffer (valid while the buffer lives).
template <typename Ch> struct RawValue
{
    Kind kind = Kind::Missing;
    const Ch *data = nullptr;
    SizeType length = 0;

    bool isNumber() const { return kind == Kind::Number || kind == Kind::Integer; }

    void writeAsText(ProductRowMaker &maker) const { writeText(maker, data, length); }
    // A member that may be a number or a text: the number form or the text itself.
    void writeAsNumberOrText(ProductRowMaker &maker) const
    {
        if (isNumber())
            writeNumber(maker, data, length, kind == Kind::Integer);
        else
            writeText(maker, data, length);
    }
};

// Numbers that RapidJSON refuses as too big for a double (integers of some 309
// digits and more, exponents past 308) are read all the same: each is blanked in
// the parse buffer to a "0" and blanks of the same length, and the handler takes
// its text from the unchanged copy. Offsets, and so error positions, stay as they were.
template <typename Ch> struct BigNumbers
{
    const Ch *buffer = nullptr;
    const Ch *original = nullptr;
    std::vector<std::pair<size_t, SizeType>> spans; // offset and length, in text order

    // The text of the number that starts at data, or data itself.
    void restore(const Ch **data, SizeType *length) const
    {
        const size_t offset = static_cast<size_t>(*data - buffer);
        const auto at = std::lower_bound(
            spans.begin(), spans.end(), offset,
            [](const std::pair<size_t, SizeType> &span, size_t o) { return span.first < o; });
        if (at != spans.end() && at->first == offset) {
            *data = original + offset;
            *length = at->second;
        }
    }
};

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

// SAX handler for the product array: depth 1 is the array, depth 2 a product's
// members; deeper values only need to be well formed.
template <typename Encoding>
class ProductsHandler : public rapidjson::BaseReaderHandler<Encoding, ProductsHandler<Encoding>>
{
public:
    using Ch = typename Encoding::Ch;

    // Kept rows are appended to rows; they are whole after finishRows().
    explicit ProductsHandler(ProductRows *rows, const BigNumbers<Ch> *bigNumbers = nullptr)
        : m_rows(*rows)
        , m_maker(rows)
        , m_bigNumbers(bigNumbers)
    {
    }

    void finishRows() { m_maker.finish(); }

    QString refusal() const { return m_refusal; }
    int skipped() const { return m_skipped; }

    bool Default() { return value(Kind::Other, nullptr, 0); }
    Q_ALWAYS_INLINE bool String(const Ch *text, SizeType length, bool)
    {
        return value(Kind::Text, text, length);
    }
    Q_ALWAYS_INLINE bool RawNumber(const Ch *text, SizeType length, bool)
    {
        if (m_bigNumbers)
            m_bigNumbers->restore(&text, &length);
        return value(Kind::Number, text, length);
    }
    // Only the byte reader tells integers apart.
    Q_ALWAYS_INLINE bool RawInteger(const Ch *text, SizeType length)
    {
        return value(Kind::Integer, text, length);
    }

    Q_ALWAYS_INLINE bool Key(const Ch *key, SizeType length, bool)
    {
        if (m_depth == 2)
            m_member = memberOf(key, length);
        return true;
    }

    // A key that the byte reader has met before comes back as its member.
    using KeyToken = Member;
    static KeyToken keyToken(const Ch *key, SizeType length) { return memberOf(key, length); }
    Q_ALWAYS_INLINE void KnownKey(KeyToken member)
    {
        if (m_depth == 2)
            m_member = member;
    }

    bool StartObject()
    {
        if (m_depth == 0)
            return refuse(CatalogueMessages::topIsObject());
        if (m_depth == 1)
            m_members.fill(RawValue<Ch>());
        else if (!value(Kind::Other, nullptr, 0))
            return false;
        return enter();
    }

    bool EndObject(SizeType)
    {
        if (--m_depth == 1)
            finishProduct();
        return true;
    }

    bool StartArray()
    {
        if (m_depth != 0 && !value(Kind::Other, nullptr, 0))
            return false;
        return enter();
    }

    bool EndArray(SizeType)
    {
        --m_depth;
        return true;
    }

private:
    // The reader recurses once per level: a cap keeps a hostile text from
    // exhausting the stack (Python's json stops near the same depth).
    static constexpr int maxDepth = 1000;

    bool enter()
    {
        if (++m_depth > maxDepth)
            return refuse(CatalogueMessages::nestedTooDeep(maxDepth));
        return true;
    }

    Q_ALWAYS_INLINE bool value(Kind kind, const Ch *data, SizeType length)
    {
        if (m_depth == 0)
            return refuse(CatalogueMessages::topNotArray());
        if (m_depth == 1)
            return refuse(CatalogueMessages::elementNotObject(elementNumber()));
        if (m_depth == 2 && m_member != OtherMember)
            m_members[m_member] = RawValue<Ch>{kind, data, length};
        return true;
    }

    int elementNumber() const
    {
        return static_cast<int>(m_rows.size()) + m_skipped + m_dropped + 1;
    }

    bool refuse(const QString &reason)
    {
        m_refusal = reason;
        return false;
    }

    const RawValue<Ch> &member(Member which) const { return m_members[which]; }
    bool has(Member which, Kind kind) const { return member(which).kind == kind; }
    bool hasNumberOrText(Member which) const
    {
        return member(which).isNumber() || has(which, Kind::Text);
    }

    // Only applyId decides whether a product is dropped; the rest is read for kept ones.
    void finishProduct()
    {
        // Only the number 0 keeps a product; a missing applyId is no 0.
        const RawValue<Ch> &applyId = member(ApplyId);
        if (!applyId.isNumber() ||
            !isZero(applyId.data, applyId.length, applyId.kind == Kind::Integer)) {
            ++m_dropped;
            return;
        }
        Price price;
        if (!has(ProductName, Kind::Text) || !has(RefPrice, Kind::Text) ||
            !hasNumberOrText(TotalCopyNumSum) || !has(SellPoint, Kind::Text) ||
            !has(ProductImg400, Kind::Text) || !hasNumberOrText(ProductId) ||
            !parsePrice(member(RefPrice).data, member(RefPrice).length, &price)) {
            ++m_skipped;
            return;
        }
        member(ProductName).writeAsText(m_maker);
        m_maker.endText();
        member(TotalCopyNumSum).writeAsNumberOrText(m_maker);
        m_maker.endText();
        if constexpr (std::is_same_v<Ch, char>) {
            // Shown for a few rows only: kept as bytes, decoded when shown.
            writeRaw(QLatin1String(), member(SellPoint));
            writeRaw(StoreAddress::pictureScheme(), member(ProductImg400));
        } else {
            member(SellPoint).writeAsText(m_maker);
            m_maker.endText();
            m_maker.append(StoreAddress::pictureScheme());
            member(ProductImg400).writeAsText(m_maker);
            m_maker.endText();
        }
        member(ProductId).writeAsNumberOrText(m_maker);
        m_maker.endText();
        m_maker.endRow(std::move(price));
    }

    // A text as its bytes after an ASCII prefix.
    void writeRaw(QLatin1String prefix, const RawValue<char> &text)
    {
        const qsizetype size = prefix.size() + static_cast<qsizetype>(text.length);
        char *const out = std::copy(prefix.begin(), prefix.end(), m_maker.rawRoom(size));
        std::memcpy(out, text.data, text.length);
        m_maker.endRawText(size);
    }

    ProductRows &m_rows;
    ProductRowMaker m_maker;
    const BigNumbers<Ch> *const m_bigNumbers;
    QString m_refusal;
    int m_depth = 0;
    int m_skipped = 0;
    int m_dropped = 0;
    Member m_member = OtherMember;
    std::array<RawValue<Ch>, MemberCount> m_members;
};

// The rows of a read go straight into the list of the result, which grows
// by doubling: no per-thread list to keep, and no second move of each row.
ProductReader::Products keptProducts(ProductRows &&rows, int skipped)
{
    ProductReader::Products products;
    products.found = true;
    products.ok = true;
    products.skipped = skipped;
    products.rows = std::move(rows);
    return products;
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
ProductReader::Products readInPlace(std::u16string &buffer, const char16_t *original)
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
        ProductsHandler<Utf16> handler(&rows, numbersBlanked ? &bigNumbers : nullptr);
        const rapidjson::ParseResult result = reader.Parse<flags>(stream, handler);
        if (!result.IsError() && stream.Tell() == buffer.size()) {
            handler.finishRows();
            return keptProducts(std::move(rows), handler.skipped());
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
        ProductReader::Products products;
        products.found = true;
        if (result.IsError()) {
            products.error = result.Code() == rapidjson::kParseErrorTermination
                                 ? handler.refusal()
                                 : CatalogueMessages::jsonError(placeOf(result.Offset()),
                                                                parseErrorText(result.Code()));
        } else {
            // The reader stops at a NUL character as at the end of the text.
            products.error = CatalogueMessages::jsonError(
                placeOf(stream.Tell()),
                parseErrorText(rapidjson::kParseErrorDocumentRootNotSingular));
        }
        return products;
    }
}

} // namespace

ProductReader::Products ProductReader::fromText(QStringView arrayText)
{
    thread_local std::u16string buffer;
    buffer.assign(arrayText.utf16(), static_cast<size_t>(arrayText.size()));
    return readInPlace(buffer, arrayText.utf16());
}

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
std::optional<ProductReader::Products> readBytes(const char *data, qsizetype size, Taken taken)
{
    ProductRows rows = rowsFor(size);
    ProductsHandler<Utf8Bytes> handler(&rows);
    Utf8JsonReader<ProductsHandler<Utf8Bytes>, WithinLine> reader(data, size, scratchFor(size),
                                                                  &handler);
    if (!taken(reader))
        return std::nullopt;
    handler.finishRows();
    return keptProducts(std::move(rows), handler.skipped());
}

} // namespace

std::optional<ProductReader::Products> ProductReader::fromUtf8(const char *data, qsizetype size)
{
    return readBytes<false>(data, size, [](auto &reader) { return reader.read(); });
}

std::optional<ProductReader::Products> ProductReader::fromUtf8BeforeBraces(const char *data,
                                                                           qsizetype size)
{
    return readBytes<true>(data, size, [&](auto &reader) {
        const char *const arrayEnd = reader.readArray();
        return arrayEnd && data + size - arrayEnd >= 2 && arrayEnd[0] == '}' && arrayEnd[1] == '}';
    });
}
