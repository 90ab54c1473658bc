/*
 * Holds both ends of the exchange between picture helper and window. answer() recognises the
 * format, checks the declared size, decodes, and packs a header with any pixels into one byte
 * array. readAnswer() takes such an array apart and accepts it only if verdict, size and length
 * agree. Both rely on the same Header layout and on largestAnswer(), so a change to one side needs
 * the same change to the other.
 */
#include "catalogue/picture.h"

#include <QBuffer>
#include <QImageReader>

#include <climits>
#include <cstring>

namespace Picture {

namespace {

// Three 32-bit fields leave no padding, so the struct's 12 bytes are written and read back as they
// lie in memory.
struct Header
{
    quint32 verdict;
    quint32 width;
    quint32 height;
};

QByteArray headerOnly(Verdict verdict, QSize size = QSize(0, 0))
{
    const Header header{static_cast<quint32>(verdict), static_cast<quint32>(size.width()),
                        static_cast<quint32>(size.height())};
    return QByteArray(reinterpret_cast<const char *>(&header), sizeof header);
}

} // namespace

QByteArray formatOf(const QByteArray &bytes)
{
    static const struct
    {
        const char *format;
        int offset;
        QByteArray magic;
    } signatures[] = {
        {"png", 0, QByteArrayLiteral("\x89PNG\r\n\x1a\n")},
        {"jpeg", 0, QByteArrayLiteral("\xff\xd8\xff")},
        {"gif", 0, QByteArrayLiteral("GIF87a")},
        {"gif", 0, QByteArrayLiteral("GIF89a")},
        {"bmp", 0, QByteArrayLiteral("BM")},
        {"webp", 8, QByteArrayLiteral("WEBP")},
    };
    for (const auto &signature : signatures) {
        // mid() returns fewer bytes when the input is too short, so a truncated file simply fails
        // to match.
        if (bytes.mid(signature.offset, signature.magic.size()) != signature.magic)
            continue;
        // A WebP file starts with RIFF, then four bytes of length, then WEBP at offset 8; other
        // RIFF files fail the test above.
        if (signature.offset > 0 && !bytes.startsWith("RIFF"))
            continue;
        return QByteArray(signature.format);
    }
    return {};
}

QByteArray answer(const QByteArray &bytes, QSize shownSize)
{
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return headerOnly(Verdict::NotAPicture);
    if (!QImageReader::supportedImageFormats().contains(format))
        return headerOnly(Verdict::NoReader);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    // The product is taken in 64 bits because two int sides can overflow an int. 4096 by 4096
    // still passes, 4097 by 4096 does not.
    if (size.isValid() && qint64{size.width()} * size.height() > maxPixels)
        return headerOnly(Verdict::TooLarge, size);
    // Asked for the size it is shown at, a JPEG reader decodes at an eighth,
    // a quarter or a half where it can; other readers scale what they read.
    reader.setScaledSize(shownSize);
    QImage image = reader.read();
    if (image.isNull())
        return headerOnly(Verdict::Undecodable);
    // The header written below states shownSize, so the pixels must have that size even if the
    // reader ignored the request.
    if (image.size() != shownSize)
        image = image.scaled(shownSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray out = headerOnly(Verdict::Shown, shownSize);
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
    return out;
}

qint64 largestAnswer(QSize shownSize)
{
    // For 1024 by 1024 this gives 12 + 4194304 = 4194316 bytes.
    return qint64{sizeof(Header)} + qint64{shownSize.width()} * shownSize.height() * 4;
}

bool readAnswer(const QByteArray &answer, QSize shownSize, Decoded *decoded)
{
    Header header;
    if (answer.size() < int{sizeof header})
        return false;
    std::memcpy(&header, answer.constData(), sizeof header);
    // Tested before the cast, so NotAPicture has to remain the last verdict in the enum.
    if (header.verdict > static_cast<quint32>(Verdict::NotAPicture))
        return false;
    const auto verdict = static_cast<Verdict>(header.verdict);
    const qint64 pixels = answer.size() - qint64{sizeof header};
    // A value above INT_MAX would turn negative as an int: 4294967295 becomes 2147483647 here, not
    // -1.
    const QSize size(static_cast<int>(qMin<quint32>(header.width, INT_MAX)),
                     static_cast<int>(qMin<quint32>(header.height, INT_MAX)));
    if (verdict != Verdict::Shown) {
        if (pixels != 0)
            return false;
        decoded->verdict = verdict;
        decoded->size = verdict == Verdict::TooLarge ? size : QSize();
        decoded->image = QImage();
        return true;
    }
    // The length must match exactly, so the row copies below stay within the answer: 2 by 1 pixels
    // need 12 + 8 = 20 bytes.
    if (size != shownSize || answer.size() != largestAnswer(size))
        return false;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    const char *row = answer.constData() + sizeof header;
    for (int y = 0; y < size.height(); ++y, row += size.width() * 4)
        std::memcpy(image.scanLine(y), row, static_cast<size_t>(size.width()) * 4);
    // decoded is written only after the last check, so a refused answer leaves it as it was.
    decoded->verdict = verdict;
    decoded->size = QSize();
    decoded->image = image;
    return true;
}

} // namespace Picture
