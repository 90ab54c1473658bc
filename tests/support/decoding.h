#pragma once

#include <QByteArray>
#include <QString>

// UTF-8 bytes as the program's answers decode them, for tests and fuzz targets.
namespace Decoding {

// The whole of the bytes as text: every byte counts, NUL too
// (QString::fromUtf8 of a QByteArray stops at the first NUL).
inline QString whole(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

// The text that bytes make inside a decoded answer: fromUtf8 drops a byte order
// mark only at the very start of what it decodes, so there it is a character
// like any other.
inline QString inAnswer(const QByteArray &bytes)
{
    return whole(QByteArray(" ") + bytes).mid(1);
}

} // namespace Decoding
