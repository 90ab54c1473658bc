#include "app/main.h"
#include "base/heap.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    Heap::shareOneArena();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);

    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(font.pointSize());
    QApplication::setFont(font);

    MainWindow window;
    window.show();
    return app.exec();
}
