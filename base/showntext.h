#pragma once

#include <QString>

// How the window shows one text from the store, in the table and in the log.
// Laying out a text costs time by its length: a name of millions of characters
// held the window for many seconds on every repaint and log line. And a text's
// own direction controls would reach past it: "\u202eexe.gpj" showed as
// "jpg.exe", and a right-to-left name turned its whole log line around.
namespace ShownText {

constexpr int maxLength = 200; // UTF-16 units, the ellipsis and isolate not counted

// The embeddings, overrides and isolates (LRE, RLE, PDF, LRO, RLO, LRI, RLI,
// FSI, PDI): never shown, so none is left open.
inline bool isDirectionControl(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The text without direction controls, its start and "…" when longer than
// maxLength (a surrogate pair is never cut in two). A text with right-to-left
// characters is isolated (FSI … PDI): it neither turns around the line it
// stands in nor takes direction from it. Showing a shown text again gives it
// unchanged, so a cell's text read back is logged as the cell shows it.
inline QString bounded(const QString &text)
{
    QString shown;
    shown.reserve(qMin(text.size(), maxLength) + 3);
    bool rightToLeft = false;
    int i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDirectionControl(c))
            continue;
        if (shown.size() == maxLength)
            break;
        shown += c;
        uint point = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            point = QChar::surrogateToUcs4(c, text.at(i + 1));
        const QChar::Direction direction = QChar::direction(point);
        rightToLeft = rightToLeft || direction == QChar::DirR || direction == QChar::DirAL ||
                      direction == QChar::DirAN;
    }
    if (i < text.size()) {
        if (shown.at(shown.size() - 1).isHighSurrogate())
            shown.chop(1);
        shown += QChar(0x2026);
    }
    if (rightToLeft)
        shown = QChar(0x2068) + shown + QChar(0x2069);
    return shown;
}

} // namespace ShownText
