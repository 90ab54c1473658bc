#include "login/mywebengineview.h"

#include "login/cookiefile.h"

MyWebEngineView::MyWebEngineView(QWidget *parent)
    : QWebEngineView(parent)
{
}

CookieMap MyWebEngineView::suning_cookie(QString *error)
{
    QString reason;
    CookieMap cookies = CookieFile::read(CookieFile::fileName(), &reason);
    if (error)
        *error = reason;
    return cookies;
}
