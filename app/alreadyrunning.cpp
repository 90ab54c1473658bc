// Shown by the launcher when a second start finds the program running for the
// same user: a message box with the program's title, and nothing else.
#include "app/messages.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, Messages::windowTitle(), Messages::alreadyRunning());
    return 0;
}
