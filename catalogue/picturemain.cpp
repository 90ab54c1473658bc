// varnick-picture WIDTHxHEIGHT: decodes the picture on standard input for
// display at that size and writes the answer (catalogue/picture.h) to
// standard output. The window starts it under limits of time and memory, so
// that no fault of a decoder reaches the window.
#include "catalogue/picture.h"

#include <QFile>
#include <QRegularExpression>

#include <cstdio>

int main(int argc, char *argv[])
{
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$"))
            .match(argc == 2 ? QString::fromLatin1(argv[1]) : QString());
    const QSize shown =
        size.hasMatch() ? QSize(size.captured(1).toInt(), size.captured(2).toInt()) : QSize();
    if (!shown.isValid() || shown.width() > Picture::maxShownSide ||
        shown.height() > Picture::maxShownSide) {
        std::fputs("usage: varnick-picture WIDTHxHEIGHT < picture\n", stderr);
        return 2;
    }
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 1;
    const QByteArray bytes = in.readAll();
    const QByteArray answer = Picture::answer(bytes, shown);
    return out.write(answer) == answer.size() && out.flush() ? 0 : 1;
}
