#include "app/main.h"
#include "app/messages.h"
#include "app/rootstart.h"
#include "base/heap.h"
#include "base/instancelock.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QMessageBox>

#include <cstdio>

namespace {

// Two programs in one folder would share config.ini, cookie.txt and the web
// engine's profile: a second start only says why it stops. Gives the exit
// code to stop with, or 0 to go on.
int refusedStart()
{
    const Expected<void, InstanceLock::Failure> lock = InstanceLock::take(QStringLiteral("."));
    if (lock)
        return 0;

    const bool busy = lock.reason().kind == InstanceLock::Failure::Busy;
    const QString text =
        busy ? Messages::alreadyRunning()
             : Messages::startFailed(Messages::lockFailed(QDir::currentPath(), lock.reason().text));
    std::fprintf(stderr, "varnick: %s\n", text.toLocal8Bit().constData());
    if (busy) {
        QMessageBox::information(nullptr, Messages::windowTitle(), text);
        return 1;
    }
    QMessageBox::critical(nullptr, Messages::windowTitle(), text);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    Heap::shareOneArena();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);

    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(font.pointSize());
    QApplication::setFont(font);

    if (const int stop = refusedAsRoot())
        return stop;
    if (const int stop = refusedStart())
        return stop;

    MainWindow window;
    window.show();
    return app.exec();
}
