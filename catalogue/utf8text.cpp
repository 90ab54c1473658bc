#include "catalogue/utf8text.h"

#include <cstring>

namespace {

using Byte = unsigned char;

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

// Decodes valid UTF-8 into out, which has room for a unit per byte; null at the
// first byte that is not valid UTF-8.
char16_t *decodeValid(const Byte *p, const Byte *const end, char16_t *out)
{
    while (p != end) {
        const unsigned lead = *p;
        if (lead < 0x80) {
            *out++ = static_cast<char16_t>(lead);
            ++p;
            continue;
        }
        // The payload bits of continuation bytes; anything else comes out at 0x40 or above.
        const qsizetype left = end - p;
        const unsigned second = left >= 2 ? p[1] ^ 0x80u : 0xffu;
        if ((lead & 0xf0) == 0xe0 && left >= 3) {
            const unsigned third = p[2] ^ 0x80u;
            const unsigned unit = ((lead & 0x0f) << 12) | (second << 6) | third;
            if ((second | third) >= 0x40 || unit < 0x800 || (unit & 0xf800) == 0xd800)
                return nullptr;
            *out++ = static_cast<char16_t>(unit);
            p += 3;
        } else if ((lead & 0xe0) == 0xc0 && lead >= 0xc2 && second < 0x40) {
            *out++ = static_cast<char16_t>(((lead & 0x1f) << 6) | second);
            p += 2;
        } else if ((lead & 0xf8) == 0xf0 && left >= 4) {
            const unsigned third = p[2] ^ 0x80u;
            const unsigned fourth = p[3] ^ 0x80u;
            const unsigned point = ((lead & 0x07) << 18) | (second << 12) | (third << 6) | fourth;
            if ((second | third | fourth) >= 0x40 || point < 0x10000 || point > 0x10ffff)
                return nullptr;
            *out++ = static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff));
            p += 4;
        } else {
            return nullptr;
        }
    }
    return out;
}

} // namespace

// Product texts are short and mostly Chinese: a plain decoder of valid UTF-8
// does them faster than Qt's general one, and short ones get a block of just
// the right size.
QString Utf8Text::decode(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const Byte *>(data);
    constexpr qsizetype shortText = 256;
    if (size <= shortText) {
        char16_t units[shortText];
        const char16_t *end = decodeValid(bytes, bytes + size, units);
        if (!end)
            return decodeWithReplacements(data, size);
        return QString(reinterpret_cast<const QChar *>(units), static_cast<int>(end - units));
    }
    // Never more UTF-16 units than UTF-8 bytes.
    QString text(static_cast<int>(size), Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    const char16_t *end = decodeValid(bytes, bytes + size, begin);
    if (!end)
        return decodeWithReplacements(data, size);
    text.resize(static_cast<int>(end - begin));
    return text;
}
