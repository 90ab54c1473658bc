// MainWindow's sign-in browser, cookie capture, cookie file and account check.
#include "app/main.h"

#include "app/storeaddress.h"
#include "base/httpclient.h"
#include "base/utf8.h"
#include "login/accountcheck.h"
#include "login/cookiefile.h"
#include "login/messages.h"
#include "login/mywebengineview.h"
#include "login/nativeview.h"
#include "login/storepage.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QIcon>
#include <QMessageBox>
#include <QNetworkCookie>
#include <QWebEnginePage>

void MainWindow::my_web()
{
    web = new MyWebEngineView(groupBox_5);
    web->setFixedSize(320, 500);
    web->move(10, 35);
    NativeView::giveOwnWindow(web);
    connect(web->storePage(), &StorePage::dialogAnswered, this, &MainWindow::printf);
    web->page()->load(QUrl(StoreAddress::signInPage(StoreHosts::current())));
    web->page()->setZoomFactor(0.95);
}

void MainWindow::onCookieAdd(const QNetworkCookie &cookie)
{
    const std::optional<QString> name = Utf8::decode(cookie.name());
    const std::optional<QString> value = Utf8::decode(cookie.value());
    if (name && value) {
        cookies.insert(*name, *value);
        return;
    }
    // Such a cookie could not be written to cookie.txt as text; leave it out
    // and say so once per name. Never its value.
    const QString shown = name ? *name : QString::fromUtf8(cookie.name());
    if (m_cookieNamesReported.contains(shown))
        return;
    m_cookieNamesReported.append(shown);
    printf(LoginMessages::cookieNotUtf8(shown));
}

CookieList MainWindow::get_cookie() const
{
    return cookies.entries();
}

void MainWindow::save_cookie()
{
    QString error;
    if (cookies.isEmpty() && CookieFile::mayHoldCookies(CookieFile::fileName())) {
        printf(LoginMessages::cookiesKept());
        return;
    }
    if (!CookieFile::write(CookieFile::fileName(), get_cookie(), &error))
        printf(error);
}

void MainWindow::cheek_account()
{
    QString error;
    const CookieMap saved = MyWebEngineView::suning_cookie(&error);
    if (!error.isEmpty())
        printf(error);

    QStringList leftOut;
    HttpRequest request = StoreAddress::request(StoreAddress::orderList(StoreHosts::current()),
                                                AccountCheck::limits, nullptr);
    request.cookieHeader = CookieFile::requestHeader(saved, &leftOut);
    if (!leftOut.isEmpty())
        printf(CookieFile::leftOutNotice(leftOut));
    const HttpResponse response = HttpClient::get(request);

    QMessageBox box;
    box.setWindowIcon(QIcon(LoginMessages::checkBoxIcon()));
    box.setWindowTitle(LoginMessages::checkBoxTitle());
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(LoginMessages::yes());
    box.button(QMessageBox::No)->setText(LoginMessages::no());
    box.setText(AccountCheck::verdict(response));
    box.exec();
}
