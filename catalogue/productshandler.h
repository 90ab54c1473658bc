#pragma once

// The SAX handler that makes rows of a product array, shared by the text form
// (productreadertext.cpp) and the UTF-8 form (productreaderbytes.cpp) of
// ProductReader; for those two files only.

#include "base/utf8.h"
#include "catalogue/messages.h"
#include "catalogue/productrow.h"

// A lone low-surrogate escape (\udc00) trips an encoder assertion; the code unit
// is kept as it is, like any other unpaired surrogate in the text. So this
// header comes before any other of RapidJSON's.
#define RAPIDJSON_ASSERT(x) static_cast<void>(0)
#include <rapidjson/reader.h>

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace ProductReading {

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

inline void writeText(ProductRowMaker &maker, const char16_t *data, SizeType length)
{
    maker.append(QStringView(data, static_cast<qsizetype>(length)));
}

inline void writeText(ProductRowMaker &maker, const char *data, SizeType length)
{
    // A unit per byte at most.
    char16_t *out = maker.room(static_cast<qsizetype>(length));
    if (char16_t *end = Utf8::decodeTo(data, static_cast<qsizetype>(length), out))
        maker.wrote(end);
    else
        maker.append(Utf8::decodeLenient(data, static_cast<qsizetype>(length)));
}

// Numbers are ASCII in both forms.
inline void writeAscii(ProductRowMaker &maker, const char16_t *data, SizeType length)
{
    writeText(maker, data, length);
}

inline void writeAscii(ProductRowMaker &maker, const char *data, SizeType length)
{
    maker.append(QLatin1String(data, static_cast<int>(length)));
}

inline bool parsePrice(const char16_t *data, SizeType length, Price *price)
{
    return Price::parse(QStringView(data, static_cast<qsizetype>(length)), price);
}

// Price refuses a byte above 0x7f as it refuses the character that it is part of.
inline bool parsePrice(const char *data, SizeType length, Price *price)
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

// SAX handler for the product array: depth 1 is the array, depth 2 a product's
// members; deeper values only need to be well formed.
template <typename Encoding>
class ProductsHandler : public rapidjson::BaseReaderHandler<Encoding, ProductsHandler<Encoding>>
{
public:
    using Ch = typename Encoding::Ch;

    // Kept rows are appended to rows; they are whole after finishRows(). Each
    // picture address is picturePrefix followed by productImg400.
    ProductsHandler(ProductRows *rows, QLatin1String picturePrefix,
                    const BigNumbers<Ch> *bigNumbers = nullptr)
        : m_rows(*rows)
        , m_maker(rows)
        , m_picturePrefix(picturePrefix)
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
            writeRaw(m_picturePrefix, member(ProductImg400));
        } else {
            member(SellPoint).writeAsText(m_maker);
            m_maker.endText();
            m_maker.append(m_picturePrefix);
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
    const QLatin1String m_picturePrefix;
    const BigNumbers<Ch> *const m_bigNumbers;
    QString m_refusal;
    int m_depth = 0;
    int m_skipped = 0;
    int m_dropped = 0;
    Member m_member = OtherMember;
    std::array<RawValue<Ch>, MemberCount> m_members;
};

} // namespace ProductReading
