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
    // Connected before the load starts, so that the first page's dialogs already reach the log.
    connect(web->storePage(), &StorePage::dialogAnswered, this, &MainWindow::printf);
    web->page()->load(QUrl(StoreAddress::signInPage(StoreHosts::current())));
    web->page()->setZoomFactor(0.95);
}

// The map is keyed by name alone: a cookie of the same name from another domain or path replaces
// the earlier value and keeps its place.
void MainWindow::onCookieAdd(const QNetworkCookie &cookie)
{
    const Expected<QString, qsizetype> name = Utf8::decode(cookie.name());
    const Expected<QString, qsizetype> value = Utf8::decode(cookie.value());
    if (name && value) {
        cookies.insert(*name, *value);
        return;
    }
    // Such a cookie could not be written to cookie.txt as text; leave it out
    // and say so once per name. Never its value.
    const QString shown = name ? *name : QString::fromUtf8(cookie.name());
    // A name that does not decode is shown with replacement characters, so two such names that
    // look alike are reported once.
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
    // With nothing captured, a file that may hold a sign-in stays as it is; a missing file or a
    // list without records is written as an empty list.
    if (cookies.isEmpty() && CookieFile::mayHoldCookies(CookieFile::fileName())) {
        printf(LoginMessages::cookiesKept());
        return;
    }
    const Expected<void> saved = CookieFile::write(CookieFile::fileName(), get_cookie());
    if (!saved)
        printf(saved.reason());
}

void MainWindow::cheek_account()
{
    // Checks the cookies on disk, not those captured in memory. A file that cannot be used is
    // logged and gives an empty map, so the request still goes out, without cookies.
    const Loaded<CookieMap> file = MyWebEngineView::suning_cookie();
    if (!file.complete())
        printf(file.problems);
    const CookieMap &saved = file.value;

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
    // button() returns null for a button not yet in the box, so the set comes before the texts.
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(LoginMessages::yes());
    box.button(QMessageBox::No)->setText(LoginMessages::no());
    box.setText(AccountCheck::verdict(response));
    // The answer is not looked at: either button just closes the box.
    box.exec();
}
