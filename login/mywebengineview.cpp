#include "login/mywebengineview.h"

#include "login/cookiefile.h"
#include "login/storepage.h"

#include <QWebEngineSettings>

MyWebEngineView::MyWebEngineView(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new StorePage(this))
{
    setPage(m_page);
    // The store's pages need no links that start another program.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

Loaded<CookieMap> MyWebEngineView::suning_cookie()
{
    return CookieFile::read(CookieFile::fileName());
}
