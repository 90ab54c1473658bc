// Signing in inside the embedded browser, saving the cookies, and the account
// check, against the fake store.
#include "app/main.h"
#include "base/httpclient.h"
#include "login/accountcheck.h"
#include "login/cookiefile.h"
#include "login/messages.h"
#include "login/mywebengineview.h"
#include "tests/support/expected.h"
#include "tests/support/fakestore.h"
#include "tests/support/guitest.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/windowfixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkCookie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <sys/stat.h>

// Drives the main window through signing in, saving cookies and checking the account, then
// compares what the window holds, what the cookie file contains and what the fake store recorded.
// Cookies come from the embedded browser or are handed straight to onCookieAdd, and a save carries
// them to the file; the account check tests write that file themselves first. The check reports
// through a message box, so its answer has to be arranged before the check starts. Routes are set
// and old requests cleared before each check, so that the recorded requests belong to it.
// CookieList is registered here because the data table uses it as a column type.
Q_DECLARE_METATYPE(CookieList)

class TestSignIn : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void signingInCapturesCookiesAndSavesThem();
    void repeatedNameKeepsPlaceTakesLaterValue();
    void saveBeforeSigningInKeepsASavedSignIn();
    // Qt Test pairs these two by name: the _data slot fills the table, then accountCheck runs once
    // for each row.
    void accountCheck_data();
    void accountCheck();
    void accountCheckWithoutSavedCookiesSendsNoHeader();
    void savingKeepsTheUsersCopiesAndTheFileOnAFullDisk();
};

namespace {

using FakeStore::page;
using GuiTest::answerNextBox;

// Goes through CookieFile's own writer, so the tests need not know the file format. The name is
// relative to the current directory, which the full disk test relies on when it changes directory
// first.
void writeCookieFile(const CookieList &list)
{
    VERIFY_OK(CookieFile::write(CookieFile::fileName(), list));
}

} // namespace

// Runs a real sign-in: the form is filled and submitted by script, the cookies arrive through the
// engine's signal, and a second listener on the same store gives the list to compare with.
void TestSignIn::signingInCapturesCookiesAndSavesThem()
{
    QStringList reported;
    auto *store = QWebEngineProfile::defaultProfile()->cookieStore();
    // Tied to this function's lifetime: the store outlives it and reports on.
    QObject reportedAlive;
    // The context object is declared after the list, so it is destroyed first and the connection
    // ends before the list the lambda writes to is gone.
    connect(store, &QWebEngineCookieStore::cookieAdded, &reportedAlive,
            [&reported](const QNetworkCookie &c) {
                // A name reported again keeps its first position, the same rule the window's own
                // list follows, so the two can be compared in order.
                const QString name = QString::fromUtf8(c.name());
                if (!reported.contains(name))
                    reported << name;
            });

    MainWindow &window = mainWindow();
    window.show();
    // A spy sees just the signals emitted after it is made, so it has to exist before the event
    // loop runs and the load can finish.
    QSignalSpy loaded(window.web->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(20000));
    // Loading the sign-in page sets no cookies; whatever is found later comes from submitting the
    // form.
    QVERIFY(window.cookies.isEmpty());
    QVERIFY(window.get_cookie().isEmpty());

    window.web->page()->runJavaScript(
        QStringLiteral("document.querySelector('input[name=user]').value = 'shopper';"
                       "document.getElementById('submit').click();"));
    // The script runs asynchronously, so the result is polled. Nothing below waits again: the
    // other cookies must have arrived by the time js_cookie has.
    QTRY_VERIFY_WITH_TIMEOUT(!window.cookies.value(QStringLiteral("js_cookie")).isEmpty(), 20000);

    // Every cookie the engine reported, in report order, by name.
    QStringList names;
    for (const CookieRecord &r : window.get_cookie())
        names << r.name;
    QCOMPARE(names, reported);
    for (const char *name : {"sid", "theme", "seen", "js_cookie"})
        QVERIFY2(names.contains(QString::fromLatin1(name)), name);
    QCOMPARE(window.cookies.value(QStringLiteral("sid")), QStringLiteral("abc123"));
    QCOMPARE(window.cookies.value(QStringLiteral("js_cookie")), QStringLiteral("hello"));

    // Capturing cookies writes nothing by itself; the file appears with the click on the button.
    QVERIFY(!QFile::exists(CookieFile::fileName()));
    QTest::mouseClick(window.pushButton_9, Qt::LeftButton);
    const Loaded<CookieMap> saved = CookieFile::read(CookieFile::fileName());
    QVERIFY2(saved.complete(), qPrintable(saved.problems));
    QCOMPARE(saved.value, window.cookies);
    // Qt reports the owner's bits a second time as the current user's, so this is mode 0600: no
    // access for group or others, since the cookies amount to a sign-in.
    QCOMPARE(QFile::permissions(CookieFile::fileName()),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// Feeds onCookieAdd directly, without a page: a=1, b=2, a=3 must end as a=3, b=2. Empty names,
// empty values and undecodable bytes go the same way.
void TestSignIn::repeatedNameKeepsPlaceTakesLaterValue()
{
    MainWindow &window = mainWindow();
    window.onCookieAdd(QNetworkCookie("a", "1"));
    window.onCookieAdd(QNetworkCookie("b", "2"));
    window.onCookieAdd(QNetworkCookie("a", "3"));
    window.onCookieAdd(QNetworkCookie("", "empty name"));
    window.onCookieAdd(QNetworkCookie("c", ""));
    // EF BB BF is U+FEFF in UTF-8, which a decoder may strip as a byte order mark; here it must
    // survive in both name and value. The literals are split because a hex escape takes in all hex
    // digits after it, so the "e" and "abc" would otherwise be swallowed.
    window.onCookieAdd(QNetworkCookie("\xEF\xBB\xBF"
                                      "e",
                                      "\xEF\xBB\xBF"
                                      "abc"));
    // The byte FF never occurs in UTF-8, so this name cannot be decoded, yet its readable start
    // must still show in the log.
    window.onCookieAdd(QNetworkCookie("bad\xff", "x"));
    // Here the name is fine and the value is not. It is added twice to show that the log mentions
    // it once.
    window.onCookieAdd(QNetworkCookie("d", "secret\xfe"));
    window.onCookieAdd(QNetworkCookie("d", "secret\xfe"));
    const CookieList expected = {
        {QStringLiteral("a"), QStringLiteral("3")},
        {QStringLiteral("b"), QStringLiteral("2")},
        {QString(), QStringLiteral("empty name")},
        {QStringLiteral("c"), QString()},
        {QChar(0xfeff) + QStringLiteral("e"), QChar(0xfeff) + QStringLiteral("abc")}};
    QCOMPARE(window.get_cookie(), expected);
    // Undecodable cookies are left out, each named once, and no value is shown.
    const QString log = window.textBrowser->toPlainText();
    QCOMPARE(log.count(QStringLiteral("Cookie d ")), 1);
    QCOMPARE(log.count(QStringLiteral("Cookie bad")), 1);
    QVERIFY(!log.contains(QStringLiteral("secret")));
}

// With no cookies captured, a save must leave the existing file alone instead of replacing a
// sign-in with an empty list.
void TestSignIn::saveBeforeSigningInKeepsASavedSignIn()
{
    const CookieList signIn = {{QStringLiteral("sid"), QStringLiteral("abc")}};
    writeCookieFile(signIn);
    MainWindow &window = mainWindow();
    QVERIFY(window.cookies.isEmpty());
    window.save_cookie();
    window.save_cookie();
    QCOMPARE(CookieFile::read(CookieFile::fileName()).value.entries(), signIn);
    // Unlike the notes on undecodable cookies, this message comes with each attempt: two saves,
    // two messages.
    QCOMPARE(window.textBrowser->toPlainText().count(LoginMessages::cookiesKept()), 2);

    // once signed in, the save goes through
    window.onCookieAdd(QNetworkCookie("sid", "new"));
    window.save_cookie();
    QCOMPARE(CookieFile::read(CookieFile::fileName()).value.value(QStringLiteral("sid")),
             QStringLiteral("new"));
}

// First a save next to a user's own copy, then a save that runs out of space. The window holds
// sid=new throughout, so a changed file would show in either part.
void TestSignIn::savingKeepsTheUsersCopiesAndTheFileOnAFullDisk()
{
    // A name beside cookie.txt that a save must not take for its own purposes, for instance as a
    // temporary file.
    const QString copy = QStringLiteral("cookie.txt.signin");
    {
        // The inner scope closes the file, so its contents are flushed before the save and the
        // later read.
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[{'name': 'sid', 'value': 'mine'}]");
    }
    MainWindow &window = mainWindow();
    window.onCookieAdd(QNetworkCookie("sid", "new"));
    window.save_cookie();
    QCOMPARE(CookieFile::read(CookieFile::fileName()).value.value(QStringLiteral("sid")),
             QStringLiteral("new"));
    QCOMPARE(CookieFile::read(copy).value.value(QStringLiteral("sid")), QStringLiteral("mine"));

    // Without the mount the test is skipped from here on; the part about the user's copy has been
    // checked by then.
    SmallFileSystem small(QStringLiteral("small"));
    if (!small.mounted())
        QSKIP("mounting a tmpfs needs root");
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(small.path()));
    writeCookieFile({{QStringLiteral("sid"), QStringLiteral("old")}});
    const QByteArray before = CookieFile::render({{QStringLiteral("sid"), QStringLiteral("old")}});
    // Filled after the old file is written, as that one has to fit. The result is checked further
    // down, once the directory is restored.
    const bool full = small.fill();
    window.textBrowser->clear();
    window.save_cookie();
    QFile saved(CookieFile::fileName());
    // A missing or unreadable file gives an empty array, which cannot match the rendered list.
    const QByteArray after = saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    // A failed check returns from the function at once, so the directory is restored before the
    // checks; otherwise later tests would run inside the small file system.
    QVERIFY(QDir::setCurrent(home));
    QVERIFY(full);
    QCOMPARE(after, before);
    QCOMPARE(window.textBrowser->toPlainText(),
             QStringLiteral("无法写入 cookie.txt：磁盘空间不足"));
}

// Each row gives the store's answer, the cookies on file, the expected box text, the expected
// Cookie header and the expected log. The verdict rests on the marker text: found means expired,
// absent from a proper page means signed in.
void TestSignIn::accountCheck_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<CookieList>("saved");
    QTest::addColumn<QString>("message");
    // The Cookie header of the order list request; null: no request reached the store.
    QTest::addColumn<QString>("sent");
    // What the log pane shows afterwards.
    QTest::addColumn<QString>("log");

    const CookieList signedIn = {{QStringLiteral("sid"), QStringLiteral("abc")},
                                 {QStringLiteral("theme"), QStringLiteral("b2c")}};
    // The header joins name=value pairs with "; " in the order of the saved list.
    const QString both = QStringLiteral("sid=abc; theme=b2c");
    QTest::newRow("marker in a form") << page(QStringLiteral("<form>请输入验证码</form>"))
                                      << signedIn << LoginMessages::expired() << both << QString();
    // The marker counts even inside an HTML comment, so the page is searched as text and not by
    // its visible parts.
    QTest::newRow("marker anywhere") << page(QStringLiteral("<p>x</p><!-- 验证码 -->")) << signedIn
                                     << LoginMessages::expired() << both << QString();
    QTest::newRow("order list") << page(QStringLiteral("<p>我的订单</p>")) << signedIn
                                << LoginMessages::signedIn() << both << QString();
    QTest::newRow("empty body") << page(QString()) << signedIn << LoginMessages::signedIn() << both
                                << QString();
    QJsonObject gbk = page(QString());
    // With the body removed, the answer comes from gbk.html, which accountCheck writes before each
    // row. Its bytes are not valid UTF-8, so the marker is found only if the charset in the header
    // is honoured.
    gbk.remove(QStringLiteral("body"));
    gbk[QStringLiteral("headers")] =
        QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("text/html; charset=GBK")}};
    gbk[QStringLiteral("body_file")] = QStringLiteral("gbk.html");
    QTest::newRow("marker in GBK")
        << gbk << signedIn << LoginMessages::expired() << both << QString();
    // Compressed although nobody asked: the marker is still found.
    QJsonObject gzipped = page(QStringLiteral("<form>请输入验证码</form>"));
    gzipped[QStringLiteral("gzip")] = true;
    gzipped[QStringLiteral("headers")] =
        QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("text/html; charset=utf-8")},
                    {QStringLiteral("Content-Encoding"), QStringLiteral("gzip")}};
    QTest::newRow("marker sent gzip-encoded")
        << gzipped << signedIn << LoginMessages::expired() << both << QString();

    // The marker tells whatever the status: a store that refuses the order list
    // and asks for the code.
    QTest::newRow("403 asking for the code")
        << page(QStringLiteral("<form>请输入验证码</form>"), 403) << signedIn
        << LoginMessages::expired() << both << QString();
    // An error status without it is no verdict: the box says the check could not be made.
    QTest::newRow("error page without marker")
        << page(QStringLiteral("server error"), 500) << signedIn
        << QStringLiteral("无法检测账号状态：HTTP 状态 500") << both << QString();
    // The redirect is followed and the status of its target is what the box shows. The order list
    // itself is still requested once, with the cookies.
    QTest::newRow("error status after a redirect")
        << QJsonObject{{QStringLiteral("redirect"), QStringLiteral("/no/such/page")}} << signedIn
        << QStringLiteral("无法检测账号状态：HTTP 状态 404") << both << QString();
    // Answers that bring no page say nothing about the sign-in.
    QTest::newRow("302 without a Location")
        << page(QStringLiteral("<p>我的订单</p>"), 302) << signedIn
        << QStringLiteral("无法检测账号状态：HTTP 状态 302，没有返回页面") << both << QString();
    QTest::newRow("204 no content")
        << page(QString(), 204) << signedIn
        << QStringLiteral("无法检测账号状态：HTTP 状态 204，没有返回页面") << both << QString();
    QTest::newRow("304 not modified")
        << page(QString(), 304) << signedIn
        << QStringLiteral("无法检测账号状态：HTTP 状态 304，没有返回页面") << both << QString();
    // The body would read as signed in, so this row shows that the status is looked at before the
    // absence of the marker counts.
    QTest::newRow("201 created") << page(QStringLiteral("<p>我的订单</p>"), 201) << signedIn
                                 << QStringLiteral("无法检测账号状态：HTTP 状态 201，没有返回页面")
                                 << both << QString();
    // What a store answers to a Cookie header too large for it.
    const QString large(60000, QLatin1Char('x'));
    QTest::newRow("431 for a large Cookie header")
        << page(QStringLiteral("Request Header Fields Too Large"), 431)
        << CookieList{{QStringLiteral("sid"), large}}
        << QStringLiteral("无法检测账号状态：HTTP 状态 431") << QStringLiteral("sid=") + large
        << QString();
    // Too large to send at all: never a request without the cookies instead.
    const int tooLong = HttpClient::maxCookieHeaderBytes - 3;
    QTest::newRow("Cookie header too large to send")
        << page(QStringLiteral("<p>我的订单</p>"))
        << CookieList{{QStringLiteral("sid"), QString(tooLong, QLatin1Char('x'))}}
        << QStringLiteral("无法检测账号状态：Cookie 过长（%1 字节，上限 %2 字节），未发送请求")
               .arg(HttpClient::maxCookieHeaderBytes + 1)
               .arg(HttpClient::maxCookieHeaderBytes)
        << QString() << QString();
    // The store sees no sign-in and says so; the log tells why.
    QTest::newRow("sign-in cookie left out")
        << page(QStringLiteral("<form>请输入验证码</form>"))
        << CookieList{{QStringLiteral("sid"), QStringLiteral("a\r\nb")},
                      {QStringLiteral("theme"), QStringLiteral("b2c")}}
        << LoginMessages::expired() << QStringLiteral("theme=b2c")
        << QStringLiteral("以下 Cookie 含有不能放进请求头的字符，未发送：'sid'");
}

void TestSignIn::accountCheck()
{
    QFETCH(QJsonObject, answer);
    QFETCH(CookieList, saved);
    QFETCH(QString, message);
    QFETCH(QString, sent);
    QFETCH(QString, log);
    // 验证码 in GBK
    FakeStore::writeFile(QStringLiteral("gbk.html"), QByteArray("<p>\xd1\xe9\xd6\xa4\xc2\xeb</p>"));
    FakeStore::setRoutes(QJsonObject{{QStringLiteral("/order/orderList.do"), answer}});
    writeCookieFile(saved);
    // Cleared last, right before the window is used, so that requests from earlier rows are not
    // counted.
    FakeStore::clearRequests();

    MainWindow &window = mainWindow();
    // The log is compared as a whole below, so earlier messages must go first.
    window.textBrowser->clear();
    GuiTest::Answered seen;
    // Must come before the click: the click returns after the box has been answered, and the
    // results are read straight away.
    answerNextBox(QMessageBox::No, &seen);
    QTest::mouseClick(window.pushButton, Qt::LeftButton);

    QCOMPARE(seen.title, LoginMessages::checkBoxTitle());
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.choices.size(), 2);
    QVERIFY(seen.choices.contains(QStringLiteral("确定")));
    QVERIFY(seen.choices.contains(QStringLiteral("取消")));
    QCOMPARE(window.textBrowser->toPlainText(), log);

    const auto requests = FakeStore::requests();
    QVector<FakeStore::Request> orders;
    // The embedded browser may load its own page during the check, so other paths are ignored.
    for (const auto &r : requests) {
        if (r.path == QStringLiteral("/order/orderList.do"))
            orders << r;
    }
    // Tests for null, not empty: a null value stands for a row in which no request may be sent at
    // all.
    if (sent.isNull()) {
        QVERIFY(orders.isEmpty());
        return;
    }
    // Exactly one request, so a check that asked twice would fail here.
    QCOMPARE(orders.size(), 1);
    QVERIFY(orders[0].hasCookie);
    QCOMPARE(orders[0].cookie, sent);
}

// Three checks in a row without usable cookies: an empty list on file, a pipe in place of the
// file, and no file with a store that stays silent.
void TestSignIn::accountCheckWithoutSavedCookiesSendsNoHeader()
{
    FakeStore::setRoutes(
        QJsonObject{{QStringLiteral("/order/orderList.do"), page(QStringLiteral("ok"))}});
    writeCookieFile({});
    FakeStore::clearRequests();
    MainWindow &window = mainWindow();
    GuiTest::Answered seen;
    answerNextBox(QMessageBox::Yes, &seen);
    window.cheek_account();
    QCOMPARE(seen.text, LoginMessages::signedIn());
    bool found = false;
    for (const auto &r : FakeStore::requests()) {
        if (r.path == QStringLiteral("/order/orderList.do")) {
            found = true;
            // The header must be missing altogether; an empty Cookie header would fail too.
            QVERIFY(!r.hasCookie);
        }
    }
    // Without this, a check that sent nothing would pass, since the loop would have nothing to
    // look at.
    QVERIFY(found);

    // A pipe at cookie.txt is not waited for: the check goes on without cookies.
    QVERIFY(QFile::remove(CookieFile::fileName()));
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a check that simply opened it would hang.
    QCOMPARE(::mkfifo("cookie.txt", 0600), 0);
    FakeStore::clearRequests();
    GuiTest::Answered piped;
    answerNextBox(QMessageBox::Yes, &piped);
    window.cheek_account();
    QCOMPARE(piped.text, LoginMessages::signedIn());
    QVERIFY(window.textBrowser->toPlainText().contains(
        QStringLiteral("cookie.txt 不是普通文件，未读取")));
    // Only the check's own request: the embedded browser may load its page meanwhile.
    bool checked = false;
    for (const auto &r : FakeStore::requests()) {
        if (r.path == QStringLiteral("/order/orderList.do")) {
            checked = true;
            QVERIFY(!r.hasCookie);
        }
    }
    QVERIFY(checked);
    QVERIFY(QFile::remove(CookieFile::fileName()));

    // A store that does not answer is never reported as signed in.
    QJsonObject silent = page(QStringLiteral("ok"));
    // The check has to give up before these 60 seconds are over: after them "ok" would arrive,
    // which counts as signed in.
    silent[QStringLiteral("delay_ms")] = 60000;
    FakeStore::setRoutes(QJsonObject{{QStringLiteral("/order/orderList.do"), silent}});
    GuiTest::Answered late;
    answerNextBox(QMessageBox::Yes, &late);
    window.cheek_account();
    QVERIFY(late.text != LoginMessages::signedIn());
    QVERIFY(late.text != LoginMessages::expired());
    // The box text starts out empty, and an empty text would pass both comparisons above even if
    // no box had been seen.
    QVERIFY(!late.text.isEmpty());
}

// Supplies main(), which runs the slots. The moc include below is needed because a class with
// Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
