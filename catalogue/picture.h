#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Product pictures: which bytes are one, and the answer of the picture helper
// (varnick-picture), which decodes them in a process of its own. The helper
// writes a fixed header, three numbers of this machine's byte order: the
// verdict, a width and a height; for a shown picture the pixels follow, rows
// of ARGB32 premultiplied, top to bottom.
namespace Picture {

// A header that declares more pixels than this is refused before anything is
// decoded: a small file can unpack to gigabytes.
constexpr qint64 maxPixels = 4096 * 4096;
// The largest picture the window asks for, either side.
constexpr int maxShownSide = 1024;

enum class Verdict : quint32
{
    Shown,       // the pixels follow, at the size asked for
    NoReader,    // a format of ours for which no reader is installed
    TooLarge,    // the width and height are those the header declares
    Undecodable, // not a picture of the format it begins as
    NotAPicture, // none of the formats below
};

// Product pictures are photographs: the raster formats png, jpeg, gif, bmp
// and webp only, each told by its first bytes and named to the reader, which
// then tries no other. Vector formats (SVG above all) are never decoded: they
// may name local files and cost any time or memory to draw. Empty: none.
QByteArray formatOf(const QByteArray &bytes);

// The helper's side: the answer for bytes, decoded for display at shownSize.
QByteArray answer(const QByteArray &bytes, QSize shownSize);

struct Decoded
{
    Verdict verdict = Verdict::NotAPicture;
    QSize size;   // the declared size of a picture that is too large
    QImage image; // of a shown picture
};

// The size of the helper's answer for a picture shown at shownSize.
qint64 largestAnswer(QSize shownSize);

// The window's side: reads an answer for shownSize into decoded. False when
// it is no answer of the helper's at that size (which a helper that went
// wrong may write): nothing of it is used.
bool readAnswer(const QByteArray &answer, QSize shownSize, Decoded *decoded);

} // namespace Picture
