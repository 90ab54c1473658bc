// The start-up baseline: a bare web view that loads the store's sign-in page,
// its address made as the program makes it, in a window of the same size.
#include "app/storeaddress.h"
#include "app/storehosts.h"

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setFixedSize(320, 500);
    view.load(QUrl(StoreAddress::signInPage(StoreHosts::current())));
    view.show();
    return app.exec();
}
