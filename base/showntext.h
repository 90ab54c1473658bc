#pragma once

#include <QString>

// How much of one text from the store the window shows, in the table and in
// the log. Laying out a text costs time by its length: a name of millions of
// characters held the window for many seconds on every repaint and log line.
namespace ShownText {

constexpr int maxLength = 200; // UTF-16 units, the ellipsis not counted

// The text itself when it is short enough, else its start and "…"; a
// surrogate pair is never cut in two.
inline QString bounded(const QString &text)
{
    if (text.size() <= maxLength)
        return text;
    int length = maxLength;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length) + QChar(0x2026);
}

} // namespace ShownText
