#pragma once

#include "base/result.h"
#include "login/cookiemap.h"

#include <QWebEngineView>

class StorePage;

// The embedded browser in which the user signs in and applications are made.
class MyWebEngineView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit MyWebEngineView(QWidget *parent = nullptr);

    // Its one page, made with the view: it tells why a load failed.
    StorePage *storePage() const { return m_page; }

    // The cookies saved in cookie.txt; empty when the file cannot be used, and
    // then with the reason.
    static Loaded<CookieMap> suning_cookie();

private:
    StorePage *m_page;
};
