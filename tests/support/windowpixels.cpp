// window_pixels [--save FILE] [--until COUNT | --changed] WINDOW COLOUR...:
// how many pixels of the X window WINDOW (an id as xdotool gives it) show each
// COLOUR (#rrggbb), one count a line, as a person would see them. --until
// looks again and again, for 60 s at most, until the first colour covers COUNT
// pixels; --changed until a thousand pixels differ from its first look (exit
// status 1 when neither comes). --save also writes the last picture to FILE,
// to look at when a test fails.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

qint64 countOf(const QImage &image, QRgb colour)
{
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (row[x] & 0xffffff) == (colour & 0xffffff);
    }
    return count;
}

qint64 differing(const QImage &one, const QImage &other)
{
    if (one.size() != other.size())
        return qint64{one.width()} * one.height();
    qint64 count = 0;
    for (int y = 0; y < one.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(one.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(other.constScanLine(y));
        for (int x = 0; x < one.width(); ++x)
            count += (a[x] & 0xffffff) != (b[x] & 0xffffff);
    }
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList arguments = QGuiApplication::arguments().mid(1);
    QString save;
    if (arguments.value(0) == QLatin1String("--save")) {
        save = arguments.value(1);
        arguments = arguments.mid(2);
    }
    qint64 until = -1;
    bool changed = false;
    if (arguments.value(0) == QLatin1String("--until")) {
        until = arguments.value(1).toLongLong();
        arguments = arguments.mid(2);
    } else if (arguments.value(0) == QLatin1String("--changed")) {
        changed = true;
        arguments = arguments.mid(1);
    }
    bool isId = false;
    const WId window = arguments.value(0).toULongLong(&isId, 0);
    if (!isId || arguments.size() < 2) {
        std::fputs("usage: window_pixels [--save FILE] [--until COUNT] WINDOW COLOUR...\n", stderr);
        return 2;
    }
    std::vector<QRgb> colours;
    for (const QString &name : arguments.mid(1)) {
        const QColor colour(name);
        if (!colour.isValid()) {
            std::fprintf(stderr, "window_pixels: %s is no colour\n", qPrintable(name));
            return 2;
        }
        colours.push_back(colour.rgb());
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    QElapsedTimer clock;
    clock.start();
    QImage image;
    QImage first;
    bool met = true;
    for (;;) {
        image = screen ? screen->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32)
                       : QImage();
        if (image.isNull()) {
            std::fprintf(stderr, "window_pixels: cannot grab window %s\n",
                         qPrintable(arguments.value(0)));
            return 1;
        }
        if (until >= 0)
            met = countOf(image, colours.front()) >= until;
        if (changed) {
            if (first.isNull())
                first = image;
            met = differing(first, image) > 1000;
        }
        if (met || clock.elapsed() > 60000)
            break;
        QThread::msleep(5);
    }
    if (!save.isEmpty() && !image.save(save))
        std::fprintf(stderr, "window_pixels: cannot save %s\n", qPrintable(save));
    for (QRgb colour : colours)
        std::printf("%lld\n", countOf(image, colour));
    return met ? 0 : 1;
}
