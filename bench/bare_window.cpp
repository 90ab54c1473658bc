// The start-up baseline: a bare web view that loads the store's sign-in page,
// its address made as the program makes it, in a window of the same size.
//
// With --form-sized the view is embedded as the program embeds it (a native
// child at about its place in the form) in an empty window of the main
// window's size: what that size costs without the form's widgets and text.
#include "app/storeaddress.h"
#include "app/storehosts.h"
#include "login/nativeview.h"

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool formSized = app.arguments().contains(QStringLiteral("--form-sized"));
    QWidget frame;
    QWebEngineView view(formSized ? &frame : nullptr);
    view.setFixedSize(320, 500);
    view.load(QUrl(StoreAddress::signInPage(StoreHosts::current())));
    if (formSized) {
        NativeView::giveOwnWindow(&view);
        frame.setFixedSize(1234, 600);
        view.move(20, 85);
        frame.show();
    } else {
        view.show();
    }
    return app.exec();
}
