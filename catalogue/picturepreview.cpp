/*
 * Turns picture bytes into an image for the preview or a line for the log by running the helper as
 * a limited child process. decode() first settles the format and size, then judges how the child
 * ended, and looks at the verdict only when the child exited with 0 and its output could be read.
 */
#include "catalogue/picturepreview.h"

#include "base/limitedchild.h"
#include "catalogue/messages.h"
#include "catalogue/picture.h"

#include <QCoreApplication>

namespace PicturePreview {

namespace {

// The helper needs its libraries (about 150 MB of address space) and the
// picture decoded before it is scaled: 128 MB for 4096 by 4096 pixels of 16
// bits a channel.
constexpr qint64 helperAddressSpace = 768LL * 1024 * 1024;

} // namespace

QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/varnick-picture");
}

Shown decode(const QString &helper, const QByteArray &bytes, QSize shownSize)
{
    using Picture::Verdict;
    const QByteArray format = Picture::formatOf(bytes);
    if (format.isEmpty())
        return {};
    // The helper refuses sides outside 1 to 1024. Each side is clamped on its own, so 0 by 2000
    // becomes 1 by 1024, and the same clamped size must be used to read the answer.
    shownSize = shownSize.expandedTo(QSize(1, 1))
                    .boundedTo(QSize(Picture::maxShownSide, Picture::maxShownSide));

    LimitedChild::Limits limits;
    limits.waitMs = waitMs;
    limits.cpuSeconds = 1;
    limits.addressSpaceBytes = helperAddressSpace;
    limits.openFiles = 16;
    // No valid answer is longer than that of a shown picture: 200 by 100 allows 80012 bytes.
    limits.maxOutputBytes = Picture::largestAnswer(shownSize);
    const LimitedChild::Outcome outcome = LimitedChild::run(
        helper, {QStringLiteral("%1x%2").arg(shownSize.width()).arg(shownSize.height())}, bytes,
        limits);

    Picture::Decoded decoded;
    switch (outcome.status) {
    case LimitedChild::Outcome::NotStarted:
        return {QImage(), CatalogueMessages::pictureHelperMissing(helper, outcome.error)};
    case LimitedChild::Outcome::TimedOut:
        return {QImage(), CatalogueMessages::pictureStopped(waitMs)};
    case LimitedChild::Outcome::Exited:
        // The only way on to the verdicts below; each other ending returns from within this
        // switch.
        if (outcome.code == 0 && Picture::readAnswer(outcome.output, shownSize, &decoded))
            break;
        return {QImage(), CatalogueMessages::pictureHelperFailed()};
    case LimitedChild::Outcome::Signalled:
    case LimitedChild::Outcome::TooMuch:
        return {QImage(), CatalogueMessages::pictureHelperFailed()};
    }
    switch (decoded.verdict) {
    case Verdict::Shown:
        return {decoded.image, QString()};
    case Verdict::NoReader:
        // The answer carries no format name, so the one found from the bytes above is used.
        return {QImage(), CatalogueMessages::pictureFormatUnreadable(QString::fromLatin1(format))};
    case Verdict::TooLarge:
        return {QImage(),
                CatalogueMessages::pictureTooLarge(decoded.size.width(), decoded.size.height())};
    // The preview goes blank without a log line.
    case Verdict::Undecodable:
    case Verdict::NotAPicture:
        break;
    }
    return {};
}

} // namespace PicturePreview
