/*
 * Turns a refused start as root into a message and an exit code.
 */
#include "app/rootstart.h"

#include "app/messages.h"
#include "app/websandbox.h"
#include "base/processuser.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcessEnvironment>

#include <cstdio>

int refusedAsRoot()
{
    if (!ProcessUser::isRoot() || !WebSandbox::enabled(QCoreApplication::arguments(),
                                                       QProcessEnvironment::systemEnvironment()))
        return 0;
    const QString text = Messages::startFailed(Messages::rootWithSandbox());
    // Written before the box, which blocks until it is closed, so a terminal shows the reason at
    // once.
    std::fprintf(stderr, "varnick: %s\n", text.toLocal8Bit().constData());
    QMessageBox::critical(nullptr, Messages::windowTitle(), text);
    return 2;
}
