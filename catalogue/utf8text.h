#pragma once

#include <QString>

// Pieces of a UTF-8 answer as text.
namespace Utf8Text {

// The text that a piece of an answer becomes when the whole answer is decoded
// with QString::fromUtf8: bytes that are not valid UTF-8 become replacement
// characters just as there. Decoding the piece alone gives the same text as long
// as the piece starts and ends next to ASCII bytes; only a byte order mark at its
// start, which fromUtf8 would drop, stays here as the character it is in the
// middle of an answer.
QString decode(const char *data, qsizetype size);

} // namespace Utf8Text
