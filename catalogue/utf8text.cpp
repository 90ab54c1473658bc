#include "catalogue/utf8text.h"

#include "app/utf8.h"

#include <cstring>

namespace {

// fromUtf8 for text that holds bytes that are not valid UTF-8: Qt's decoder
// decides how many replacement characters they make.
QString decodeWithReplacements(const char *data, qsizetype size)
{
    static constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
    constexpr qsizetype markSize = 3;
    qsizetype marks = 0;
    while (size - marks * markSize >= markSize &&
           std::memcmp(data + marks * markSize, byteOrderMark, markSize) == 0)
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(data, static_cast<int>(size));
    const char *rest = data + marks * markSize;
    return QString(static_cast<int>(marks), QChar(0xfeff)) +
           QString::fromUtf8(rest, static_cast<int>(size - marks * markSize));
}

} // namespace

QString Utf8Text::decode(const char *data, qsizetype size)
{
    if (std::optional<QString> text = Utf8::decode(data, size))
        return *text;
    return decodeWithReplacements(data, size);
}
