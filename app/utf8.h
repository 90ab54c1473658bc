#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Strict UTF-8 for every text the program reads: its files, captured cookies and
// the store's answers.
namespace Utf8 {

// Offset of the first byte of the first sequence that is not valid UTF-8
// (overlong forms, surrogates, code points above U+10FFFF, cut sequences), or -1.
qsizetype firstInvalid(const char *data, qsizetype size);

// Valid UTF-8 as text, character for character: a byte-order mark, leading or
// not, stays U+FEFF. Invalid input gives nothing, and *invalidAt the offset
// that firstInvalid gives; the caller decides what becomes of it.
std::optional<QString> decode(const char *data, qsizetype size, qsizetype *invalidAt = nullptr);
std::optional<QString> decode(const QByteArray &bytes, qsizetype *invalidAt = nullptr);

} // namespace Utf8
