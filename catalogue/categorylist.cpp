/*
 * Cuts the product array out of a category answer and has a ProductReader turn it into rows. An
 * answer whose charset yields a codec is decoded and handled as text; any other is handled as
 * bytes, first in one pass straight from the key, then by cutting and reading separately, with the
 * text reader as the last resort. The text and byte cuts must keep the same rules, or the result
 * would depend on the path taken. Cuts are views into the caller's buffer and own nothing.
 */
#include "catalogue/categorylistdetail.h"

#include "base/utf8.h"

#include <QTextCodec>

#include <cstring>

namespace {

// One key in two forms, which must stay equal. The colon belongs to it, so a key with a blank
// before the colon is not found.
const QString productListKey = QStringLiteral("\"productBriefInfoDTOList\":");
const QByteArray productListKeyBytes = QByteArrayLiteral("\"productBriefInfoDTOList\":");

// Gives null when the byte is absent. The range may be empty, but from must not lie past end,
// since the difference becomes an unsigned size.
const char *findByte(const char *from, const char *end, char byte)
{
    return static_cast<const char *>(std::memchr(from, byte, static_cast<size_t>(end - from)));
}

} // namespace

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
        // In [{"a":1}]}} the first brace is followed by "]" and passed over; the next has a brace
        // after it, so the cut is [{"a":1}]. The bound on brace + 1 keeps the look-ahead inside
        // the line.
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

// The run points into body, so it holds only while body lives unchanged.
CategoryList::ByteRun CategoryList::cutProductList(const QByteArray &body)
{
    const char *data = body.constData();
    const char *end = data + body.size();
    int from = 0;
    for (;;) {
        const int keyAt = body.indexOf(productListKeyBytes, from);
        if (keyAt < 0)
            return ByteRun();
        const char *runStart = data + keyAt + productListKeyBytes.size();
        const char *lineEnd = findByte(runStart, end, '\n');
        if (!lineEnd)
            lineEnd = end;
        for (const char *brace = findByte(runStart, lineEnd, '}'); brace && brace + 1 < lineEnd;
             brace = findByte(brace + 1, lineEnd, '}')) {
            // With "}}" right after the key the run has size 0 but a non-null pointer: it counts
            // as a list that was found and goes on to the reader.
            if (brace[1] == '}')
                return ByteRun{runStart, brace - runStart};
        }
        if (lineEnd == end)
            return ByteRun();
        from = static_cast<int>(lineEnd + 1 - data);
    }
}

CategoryList::ListRead CategoryList::readProducts(QStringView arrayText,
                                                  QLatin1String picturePrefix)
{
    return ProductReader::fromText(arrayText, picturePrefix);
}

CategoryList::ListRead CategoryList::readUtf8Products(const char *data, qsizetype size,
                                                      QLatin1String picturePrefix)
{
    // An empty optional means only that the byte reader declined, not that the list is bad; the
    // text reader decides that.
    if (std::optional<Products> products = ProductReader::fromUtf8(data, size, picturePrefix))
        return std::move(*products);
    // The text form reads what the byte form leaves, and its refusals count
    // characters, not bytes.
    return readProducts(Utf8::decodeLenient(data, size), picturePrefix);
}

namespace {

CategoryList::AnswerRead answerOf(CategoryList::ListRead &&list)
{
    if (!list)
        return failed(
            CategoryList::ReadFailure{CategoryList::ReadFailure::UnreadableList, list.reason()});
    return std::move(*list);
}

// The text stays empty because the kind alone says what happened.
CategoryList::AnswerRead noProductList()
{
    return failed(CategoryList::ReadFailure{CategoryList::ReadFailure::NoProductList, QString()});
}

} // namespace

CategoryList::AnswerRead CategoryList::readAnswer(const QByteArray &body, const QByteArray &charset,
                                                  QLatin1String picturePrefix)
{
    if (QTextCodec *codec = Utf8::codecFor(charset)) {
        // The cut list is a view into this string, which must therefore outlive the read.
        const QString text = codec->toUnicode(body);
        const QStringView list = cutProductList(text);
        return list.isNull() ? noProductList() : answerOf(readProducts(list, picturePrefix));
    }
    // Most answers have the list on the key's line with "}}" right after it: read
    // there, the cut's own scan of the line is not needed.
    const int keyAt = body.indexOf(productListKeyBytes);
    if (keyAt >= 0) {
        const qsizetype runStart = keyAt + productListKeyBytes.size();
        // Only the first key is tried here. If the reader declines, nothing is reported yet: the
        // cut below starts again from the beginning of the body, may settle on a later key, and
        // supplies the reason for a failure.
        if (std::optional<Products> products = ProductReader::fromUtf8BeforeBraces(
                body.constData() + runStart, body.size() - runStart, picturePrefix))
            return std::move(*products);
    }
    const ByteRun list = cutProductList(body);
    return list.isNull() ? noProductList()
                         : answerOf(readUtf8Products(list.data, list.size, picturePrefix));
}
