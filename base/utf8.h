#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

class QTextCodec;

// The one text unit: strict UTF-8 for every text the program reads (its files,
// captured cookies and the store's answers), the charset of an answer, and
// what may stand in a request header.
namespace Utf8 {

// Offset of the first byte of the first sequence that is not valid UTF-8
// (overlong forms, surrogates, code points above U+10FFFF, cut sequences), or -1.
qsizetype firstInvalid(const char *data, qsizetype size);

// Valid UTF-8 as text, character for character: a byte-order mark, leading or
// not, stays U+FEFF. Invalid input gives, in place of a text, the offset that
// firstInvalid gives; the caller decides what becomes of it.
Expected<QString, qsizetype> decode(const char *data, qsizetype size);
Expected<QString, qsizetype> decode(const QByteArray &bytes);

// Valid UTF-8 decoded at out, which has room for a unit per byte: gives the
// end of what was written, or null when the bytes are not valid UTF-8.
char16_t *decodeTo(const char *data, qsizetype size, char16_t *out);

// The text that a piece of an answer becomes when the whole answer is decoded
// with QString::fromUtf8: bytes that are not valid UTF-8 become replacement
// characters just as there. Decoding the piece alone gives the same text as long
// as the piece starts and ends next to ASCII bytes; only a byte order mark at its
// start, which fromUtf8 would drop, stays here as the character it is in the
// middle of an answer.
QString decodeLenient(const char *data, qsizetype size);

// The codec a declared charset names, or null when the body is read as UTF-8:
// none declared, one Qt does not know, or UTF-8 itself.
QTextCodec *codecFor(const QByteArray &charset);

// A body as text: by the declared charset, else as UTF-8 (decodeLenient).
QString decodeBody(const QByteArray &body, const QByteArray &charset);

// Writes the UTF-8 form of a code point (at most U+10FFFF) at out; gives the
// end of what it wrote (one to four bytes).
inline char *encode(std::uint32_t codePoint, char *out)
{
    const auto byte = [](std::uint32_t bits) { return static_cast<char>(bits & 0xff); };
    if (codePoint < 0x80) {
        *out++ = byte(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = byte(0xc0 | (codePoint >> 6));
        *out++ = byte(0x80 | (codePoint & 0x3f));
    } else if (codePoint < 0x10000) {
        *out++ = byte(0xe0 | (codePoint >> 12));
        *out++ = byte(0x80 | ((codePoint >> 6) & 0x3f));
        *out++ = byte(0x80 | (codePoint & 0x3f));
    } else {
        *out++ = byte(0xf0 | (codePoint >> 18));
        *out++ = byte(0x80 | ((codePoint >> 12) & 0x3f));
        *out++ = byte(0x80 | ((codePoint >> 6) & 0x3f));
        *out++ = byte(0x80 | (codePoint & 0x3f));
    }
    return out;
}

inline void append(QByteArray &out, std::uint32_t codePoint)
{
    char bytes[4];
    out.append(bytes, static_cast<int>(encode(codePoint, bytes) - bytes));
}

// The value of a hexadecimal digit (either case), or -1 for any other byte.
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The lower-case digit of a value from 0 to 15.
inline char hexDigit(unsigned value)
{
    return "0123456789abcdef"[value & 0xf];
}

// Whether a unit (a character, or a byte taken as Latin-1) may stand in a
// request header's value: ISO-8859-1 without control characters, so that no
// value can end its header line or start another.
inline bool fitsHeader(char16_t unit)
{
    return unit >= 0x20 && unit != 0x7f && unit <= 0xff;
}
bool fitsHeader(QStringView text);
bool fitsHeader(const QByteArray &latin1);

} // namespace Utf8
