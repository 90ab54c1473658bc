#include "catalogue/categorylist.h"

// A lone low-surrogate escape (\udc00) trips an encoder assertion; the code unit
// is kept as it is, like any other unpaired surrogate in the text.
#define RAPIDJSON_ASSERT(x) static_cast<void>(0)
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

using Utf16 = rapidjson::UTF16<char16_t>;
using rapidjson::SizeType;

const QString productListKey = QStringLiteral("\"productBriefInfoDTOList\":");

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

template <size_t N> bool keyIs(const char16_t *key, const char16_t (&name)[N])
{
    return std::memcmp(key, name, (N - 1) * sizeof(char16_t)) == 0;
}

Member memberOf(const char16_t *key, SizeType length)
{
    switch (length) {
    case 7:
        return keyIs(key, u"applyId") ? ApplyId : OtherMember;
    case 8:
        return keyIs(key, u"refPrice") ? RefPrice : OtherMember;
    case 9:
        if (keyIs(key, u"sellPoint"))
            return SellPoint;
        return keyIs(key, u"productId") ? ProductId : OtherMember;
    case 11:
        return keyIs(key, u"productName") ? ProductName : OtherMember;
    case 13:
        return keyIs(key, u"productImg400") ? ProductImg400 : OtherMember;
    case 15:
        return keyIs(key, u"totalCopyNumSum") ? TotalCopyNumSum : OtherMember;
    default:
        return OtherMember;
    }
}

enum class Kind : unsigned char
{
    Missing,
    Text,
    Number,
    Other
};

// A member's value as it lies in the parse buffer (valid while the buffer lives).
struct RawValue
{
    Kind kind = Kind::Missing;
    const char16_t *data = nullptr;
    SizeType length = 0;

    QStringView view() const { return QStringView(data, static_cast<qsizetype>(length)); }
    QString text() const { return view().toString(); }
};

bool isIntegerText(QStringView number)
{
    for (QChar c : number) {
        if (c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E'))
            return false;
    }
    return true;
}

// A JSON number (already validated) equal to zero: 0, -0, 0.0, 0e5, or a double
// that underflows to zero.
bool isZero(QStringView number)
{
    if (isIntegerText(number)) {
        for (QChar c : number) {
            if (c != QLatin1Char('0') && c != QLatin1Char('-'))
                return false;
        }
        return true;
    }
    Price value;
    return Price::parse(number, &value) && value.toDouble() == 0.0;
}

// The number form of a JSON number: integers digit for digit, doubles shortest.
QString numberText(QStringView number)
{
    if (isIntegerText(number))
        return number == QStringView(u"-0") ? QStringLiteral("0") : number.toString();
    Price value;
    Price::parse(number, &value);
    return value.display();
}

// A member that may be a number or a text: the number form or the text itself.
QString numberOrText(const RawValue &value)
{
    return value.kind == Kind::Number ? numberText(value.view()) : value.text();
}

// "https:" and the address, built in one allocation.
QString withScheme(QStringView address)
{
    static const QString scheme = QStringLiteral("https:");
    QString picture(scheme.size() + address.size(), Qt::Uninitialized);
    QChar *out = picture.data();
    std::copy(scheme.cbegin(), scheme.cend(), out);
    std::copy(address.cbegin(), address.cend(), out + scheme.size());
    return picture;
}

// SAX handler for the product array: depth 1 is the array, depth 2 a product's
// members; deeper values only need to be well formed.
class ProductsHandler : public rapidjson::BaseReaderHandler<Utf16, ProductsHandler>
{
public:
    explicit ProductsHandler(CategoryList::Products *products)
        : m_products(products)
    {
    }

    QString refusal() const { return m_refusal; }

    bool Default() { return value(Kind::Other, nullptr, 0); }
    bool String(const Ch *text, SizeType length, bool) { return value(Kind::Text, text, length); }
    bool RawNumber(const Ch *text, SizeType length, bool)
    {
        return value(Kind::Number, text, length);
    }

    bool Key(const Ch *key, SizeType length, bool)
    {
        if (m_depth == 2)
            m_member = memberOf(key, length);
        return true;
    }

    bool StartObject()
    {
        if (m_depth == 0)
            return refuse(QStringLiteral("顶层是对象，不是数组"));
        if (m_depth == 1)
            m_members.fill(RawValue());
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
            return refuse(QStringLiteral("嵌套超过 %1 层").arg(maxDepth));
        return true;
    }

    bool value(Kind kind, const Ch *data, SizeType length)
    {
        if (m_depth == 0)
            return refuse(QStringLiteral("顶层不是数组"));
        if (m_depth == 1)
            return refuse(QStringLiteral("数组的第 %1 个元素不是对象").arg(elementNumber()));
        if (m_depth == 2 && m_member != OtherMember)
            m_members[m_member] = RawValue{kind, data, length};
        return true;
    }

    int elementNumber() const
    {
        return m_products->rows.size() + m_products->skipped + m_dropped + 1;
    }

    bool refuse(const QString &reason)
    {
        m_refusal = reason;
        return false;
    }

    bool has(Member member, Kind kind) const { return m_members[member].kind == kind; }
    bool hasNumberOrText(Member member) const
    {
        return has(member, Kind::Number) || has(member, Kind::Text);
    }

    // Only applyId decides whether a product is dropped; the rest is read for kept ones.
    void finishProduct()
    {
        if (!has(ApplyId, Kind::Number)) {
            ++m_products->skipped;
            return;
        }
        if (!isZero(m_members[ApplyId].view())) {
            ++m_dropped;
            return;
        }
        Price price;
        if (!has(ProductName, Kind::Text) || !has(RefPrice, Kind::Text) ||
            !hasNumberOrText(TotalCopyNumSum) || !has(SellPoint, Kind::Text) ||
            !has(ProductImg400, Kind::Text) || !hasNumberOrText(ProductId) ||
            !Price::parse(m_members[RefPrice].view(), &price)) {
            ++m_products->skipped;
            return;
        }
        ProductRow row;
        row.name = m_members[ProductName].text();
        row.price = price;
        row.copies = numberOrText(m_members[TotalCopyNumSum]);
        row.sellPoint = m_members[SellPoint].text();
        row.picture = withScheme(m_members[ProductImg400].view());
        row.id = numberOrText(m_members[ProductId]);
        m_products->rows.append(std::move(row));
    }

    CategoryList::Products *m_products;
    QString m_refusal;
    int m_depth = 0;
    int m_dropped = 0;
    Member m_member = OtherMember;
    std::array<RawValue, MemberCount> m_members;
};

} // namespace

const QStringList &CategoryList::codes()
{
    static const QStringList codes = {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("4")};
    return codes;
}

// The same cut as the lazy, line-bound regular expression
// "productBriefInfoDTOList":(.*?)}} at its first match, without the regex engine.
QStringView CategoryList::cutProductList(QStringView text)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype from = 0;
    for (;;) {
        const qsizetype keyAt = text.indexOf(productListKey, from);
        if (keyAt < 0)
            return QStringView();
        const qsizetype runStart = keyAt + productListKey.size();
        qsizetype lineEnd = text.indexOf(QChar(u'\n'), runStart);
        if (lineEnd < 0)
            lineEnd = size;
        // Both braces must lie before the line feed.
        const QStringView line = text.left(lineEnd);
        for (qsizetype brace = line.indexOf(QChar(u'}'), runStart);
             brace >= 0 && brace + 1 < lineEnd; brace = line.indexOf(QChar(u'}'), brace + 1)) {
            if (data[brace + 1] == u'}')
                return text.mid(runStart, brace - runStart);
        }
        if (lineEnd == size)
            return QStringView();
        // Every key before this line feed meets it before any "}}".
        from = lineEnd + 1;
    }
}

CategoryList::Products CategoryList::readProducts(QStringView arrayText)
{
    Products products;
    // Parsed in place: strings and numbers stay in this buffer until the rows are
    // built. One buffer per thread, reused by the categories of a fetch: a fresh
    // one each time costs a page fault per 4 KB.
    thread_local std::u16string buffer;
    buffer.assign(arrayText.utf16(), static_cast<size_t>(arrayText.size()));
    rapidjson::GenericInsituStringStream<Utf16> stream(buffer.data());
    rapidjson::GenericReader<Utf16, Utf16> reader;
    ProductsHandler handler(&products);
    constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult result = reader.Parse<flags>(stream, handler);

    if (result.IsError()) {
        products.error = result.Code() == rapidjson::kParseErrorTermination
                             ? handler.refusal()
                             : QStringLiteral("JSON 格式错误（第 %1 个字符）：%2")
                                   .arg(result.Offset() + 1)
                                   .arg(QLatin1String(rapidjson::GetParseError_En(result.Code())));
    } else if (stream.Tell() != buffer.size()) {
        // The reader stops at a NUL character as at the end of the text.
        products.error =
            QStringLiteral("JSON 格式错误（第 %1 个字符）：数组后还有内容").arg(stream.Tell() + 1);
    } else {
        products.ok = true;
        return products;
    }
    products.rows.clear();
    products.skipped = 0;
    return products;
}
