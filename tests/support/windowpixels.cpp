// window_pixels [--save FILE] WINDOW COLOUR...: how many pixels of the X
// window WINDOW (an id as xdotool gives it) show each COLOUR (#rrggbb) now,
// one count a line, as a person would see them; --save also writes the
// picture to FILE, to look at when a test fails.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList arguments = QGuiApplication::arguments().mid(1);
    QString save;
    if (arguments.value(0) == QLatin1String("--save")) {
        save = arguments.value(1);
        arguments = arguments.mid(2);
    }
    bool isId = false;
    const WId window = arguments.value(0).toULongLong(&isId, 0);
    if (!isId || arguments.size() < 2) {
        std::fputs("usage: window_pixels [--save FILE] WINDOW COLOUR...\n", stderr);
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage image =
        screen ? screen->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32)
               : QImage();
    if (image.isNull()) {
        std::fprintf(stderr, "window_pixels: cannot grab window %s\n", qPrintable(arguments.value(0)));
        return 1;
    }
    if (!save.isEmpty() && !image.save(save))
        std::fprintf(stderr, "window_pixels: cannot save %s\n", qPrintable(save));
    for (const QString &name : arguments.mid(1)) {
        const QColor colour(name);
        if (!colour.isValid()) {
            std::fprintf(stderr, "window_pixels: %s is no colour\n", qPrintable(name));
            return 2;
        }
        qint64 count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                count += (row[x] & 0xffffff) == (colour.rgb() & 0xffffff);
        }
        std::printf("%lld\n", count);
    }
    return 0;
}
