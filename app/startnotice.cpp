// Shown by the launcher when it cannot start the program: why, named by a
// word and the folders concerned, on stderr and in a message box.
//   varnick-notice home-unset | not-utf8 PATH | not-made FOLDER
//                | parent-not-folder FOLDER PARENT | parent-not-writable FOLDER PARENT
//                | not-folder FOLDER | other-user FOLDER | not-writable FOLDER
//                | parent-shared FOLDER PARENT | too-long PATH
//   varnick-notice --utf8 PATH: exits 0 when PATH is UTF-8 as the program
//                reads it, and 1 when not; shows nothing.
#include "app/chinesetexts.h"
#include "app/messages.h"
#include "base/utf8.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

namespace {

QString reason(const QStringList &args)
{
    const QString why = args.value(0);
    const int count = args.size() - 1;
    if (why == QLatin1String("home-unset") && count == 0)
        return Messages::homeUnset();
    if (count == 1) {
        if (why == QLatin1String("not-utf8"))
            return Messages::pathNotUtf8(args[1]);
        if (why == QLatin1String("not-made"))
            return Messages::folderNotMade(args[1]);
        if (why == QLatin1String("not-folder"))
            return Messages::notFolder(args[1]);
        if (why == QLatin1String("other-user"))
            return Messages::folderOfOtherUser(args[1]);
        if (why == QLatin1String("not-writable"))
            return Messages::folderNotWritable(args[1]);
        if (why == QLatin1String("too-long"))
            return Messages::pathTooLong(args[1]);
    }
    if (count == 2) {
        if (why == QLatin1String("parent-not-folder"))
            return Messages::parentNotFolder(args[1], args[2]);
        if (why == QLatin1String("parent-not-writable"))
            return Messages::parentNotWritable(args[1], args[2]);
        if (why == QLatin1String("parent-shared"))
            return Messages::parentShared(args[1], args[2]);
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--utf8") == 0)
        return Utf8::firstInvalid(argv[2], qsizetype(std::strlen(argv[2]))) < 0 ? 0 : 1;
    // Read before QApplication, which takes its own options out of argv.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    const QString why = reason(args);
    if (why.isEmpty()) {
        std::fprintf(stderr, "varnick-notice: unknown reason: %s\n",
                     args.join(QLatin1Char(' ')).toLocal8Bit().constData());
        return 2;
    }
    const QString text = Messages::startFailed(why);
    std::fprintf(stderr, "varnick: %s\n", text.toLocal8Bit().constData());

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    ChineseTexts::install(); // the box's button
    QMessageBox::critical(nullptr, Messages::windowTitle(), text);
    return 0;
}
