#include "app/storeaddress.h"
#include "app/storehosts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(StoreHosts)

namespace {

StoreHosts hostsWith(const QString &signin, const QString &auth, const QString &home)
{
    StoreHosts hosts;
    hosts.signin_host = signin;
    hosts.auth_host = auth;
    hosts.home_host = home;
    return hosts;
}

QStringList fields(const StoreHosts &h)
{
    return {h.signin_host, h.auth_host,   h.home_host, h.order_host,
            h.trial_host,  h.mobile_host, h.ca_file};
}

} // namespace

class TestStoreAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signInPageIsExact_data();
    void signInPageIsExact();
    void otherAddresses_data();
    void otherAddresses();
    void hostValidity_data();
    void hostValidity();
    void hostsFromFile_data();
    void hostsFromFile();
};

void TestStoreAddress::signInPageIsExact_data()
{
    QTest::addColumn<StoreHosts>("hosts");
    QTest::addColumn<QString>("expected");

    QTest::newRow("store defaults")
        << StoreHosts()
        << QStringLiteral(
               "https://passport.suning.com/ids/login?service=https%3A%2F%2Fssl.suning.com"
               "%2F%2Fwebapp%2Fwcs%2Fstores%2Fauth%3FtargetUrl%3Dhttps%253A%252F%252F"
               "www.suning.com%252F&method=GET&loginTheme=b2c");
    QTest::newRow("three different hosts stay in their places")
        << hostsWith(QStringLiteral("sign-in.test"), QStringLiteral("auth.test"),
                     QStringLiteral("home.test"))
        << QStringLiteral("https://sign-in.test/ids/login?service=https%3A%2F%2Fauth.test"
                          "%2F%2Fwebapp%2Fwcs%2Fstores%2Fauth%3FtargetUrl%3Dhttps%253A%252F%252F"
                          "home.test%252F&method=GET&loginTheme=b2c");
    // The port's colon is encoded like every other colon of the service address.
    QTest::newRow("hosts with ports")
        << hostsWith(QStringLiteral("127.0.0.1:8443"), QStringLiteral("auth.test:9000"),
                     QStringLiteral("home.test:7000"))
        << QStringLiteral("https://127.0.0.1:8443/ids/login?service=https%3A%2F%2Fauth.test%3A9000"
                          "%2F%2Fwebapp%2Fwcs%2Fstores%2Fauth%3FtargetUrl%3Dhttps%253A%252F%252F"
                          "home.test%253A7000%252F&method=GET&loginTheme=b2c");
}

void TestStoreAddress::signInPageIsExact()
{
    QFETCH(StoreHosts, hosts);
    QFETCH(QString, expected);
    QCOMPARE(StoreAddress::signInPage(hosts), expected);
}

void TestStoreAddress::otherAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    const StoreHosts defaults;
    StoreHosts test;
    test.order_host = QStringLiteral("order.test:8443");
    test.trial_host = QStringLiteral("trial.test:8444");
    test.mobile_host = QStringLiteral("mobile.test:8445");

    QTest::newRow("order list, default host")
        << StoreAddress::orderList(defaults)
        << QStringLiteral("https://order.suning.com/order/orderList.do");
    QTest::newRow("order list, host with port")
        << StoreAddress::orderList(test)
        << QStringLiteral("https://order.test:8443/order/orderList.do");

    const QString categoryPath =
        QStringLiteral("/mtp-web/api/index/batchCategoryProductBriefInfoByPageList/"
                       "getFreeTabData-1-10%1--1-1000.jsonp");
    for (const char *code : {"1", "2", "3", "4"}) {
        const QString c = QString::fromLatin1(code);
        QTest::addRow("category %s", code)
            << StoreAddress::categoryList(test, c)
            << QStringLiteral("https://trial.test:8444") + categoryPath.arg(c);
    }
    QTest::newRow("category, default host")
        << StoreAddress::categoryList(defaults, QStringLiteral("3"))
        << QStringLiteral(
               "https://try.suning.com/mtp-web/api/index/"
               "batchCategoryProductBriefInfoByPageList/getFreeTabData-1-103--1-1000.jsonp");

    QTest::newRow("picture")
        << StoreAddress::picture(QStringLiteral("//imgservice.suning.cn/uimg1/b2c/x_400x400.jpg"))
        << QStringLiteral("https://imgservice.suning.cn/uimg1/b2c/x_400x400.jpg");

    QTest::newRow("trial page, default host")
        << StoreAddress::trialPage(defaults, QStringLiteral("12345"))
        << QStringLiteral("https://try.m.suning.com/sy_content.html?productId=12345");
    QTest::newRow("trial page, twenty digits and leading zeros kept")
        << StoreAddress::trialPage(test, QStringLiteral("00012345678901234567"))
        << QStringLiteral(
               "https://mobile.test:8445/sy_content.html?productId=00012345678901234567");
}

void TestStoreAddress::otherAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(address, expected);
}

void TestStoreAddress::hostValidity_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("valid");

    QTest::newRow("name") << QStringLiteral("www.suning.com") << true;
    QTest::newRow("one letter") << QStringLiteral("a") << true;
    QTest::newRow("hyphen inside") << QStringLiteral("sign-in.test") << true;
    QTest::newRow("address and port") << QStringLiteral("127.0.0.1:8443") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("path") << QStringLiteral("evil.test/x") << false;
    QTest::newRow("query") << QStringLiteral("evil.test?x") << false;
    QTest::newRow("fragment") << QStringLiteral("evil.test#x") << false;
    QTest::newRow("user info") << QStringLiteral("user@evil.test") << false;
    QTest::newRow("blank") << QStringLiteral("a b") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("leading hyphen") << QStringLiteral("-a.test") << false;
    QTest::newRow("colon without port") << QStringLiteral("a.test:") << false;
    QTest::newRow("port of six digits") << QStringLiteral("a.test:123456") << false;
    QTest::newRow("scheme") << QStringLiteral("https://a.test") << false;
}

void TestStoreAddress::hostValidity()
{
    QFETCH(QString, host);
    QFETCH(bool, valid);
    QCOMPARE(isValidStoreHost(host), valid);
}

void TestStoreAddress::hostsFromFile_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no file at all
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("hasError");

    const QStringList defaults = fields(StoreHosts());

    QTest::newRow("missing file") << QByteArray() << defaults << false;
    QTest::newRow("empty file") << QByteArray("") << defaults << false;
    QTest::newRow("other section only")
        << QByteArray("[other]\norder_host=x.test\n") << defaults << false;

    QStringList some = defaults;
    some[3] = QStringLiteral("127.0.0.1:8443");
    some[5] = QStringLiteral("m.test");
    some[6] = QStringLiteral("/tmp/test ca.pem");
    QTest::newRow("some keys overridden, the others kept")
        << QByteArray("[store]\norder_host=127.0.0.1:8443\nmobile_host = m.test\n"
                      "ca_file=/tmp/test ca.pem\n")
        << some << false;

    const QStringList all = {QStringLiteral("s.test:1"), QStringLiteral("a.test:2"),
                             QStringLiteral("h.test:3"), QStringLiteral("o.test:4"),
                             QStringLiteral("t.test:5"), QStringLiteral("m.test:6"),
                             QStringLiteral("ca.pem")};
    QTest::newRow("every key")
        << QByteArray("[store]\nsignin_host=s.test:1\nauth_host=a.test:2\nhome_host=h.test:3\n"
                      "order_host=o.test:4\ntrial_host=t.test:5\nmobile_host=m.test:6\n"
                      "ca_file=ca.pem\n")
        << all << false;

    // One bad value discards the whole file, also the good keys before it.
    QTest::newRow("host with a path")
        << QByteArray("[store]\ntrial_host=t.test\norder_host=evil.test/steal\nca_file=x.pem\n")
        << defaults << true;
    QTest::newRow("empty host") << QByteArray("[store]\norder_host=\n") << defaults << true;
}

void TestStoreAddress::hostsFromFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);
    QFETCH(bool, hasError);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("store.ini"));
    if (!ini.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }

    QString error;
    const StoreHosts hosts = StoreHosts::fromFile(path, &error);
    QCOMPARE(fields(hosts), expected);
    QCOMPARE(!error.isEmpty(), hasError);
}

QTEST_GUILESS_MAIN(TestStoreAddress)
#include "tst_storeaddress.moc"
