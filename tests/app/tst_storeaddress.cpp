/*
 * Checks the web addresses built from a set of store hosts, the test for a valid host, and the
 * reading of those hosts from an INI file. Each test slot takes its rows from the slot of the same
 * name with _data added, which QtTest runs first. StoreHosts links the parts: a
 * default-constructed one carries the real store's hosts, the address functions take one as
 * argument, and StoreHosts::fromFile returns one together with the problems it met. The file test
 * builds a fresh temporary folder for each row, so no row sees the files of another.
 */
#include "app/storeaddress.h"
#include "app/storehosts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// addColumn and QFETCH pass StoreHosts through Qt's meta-type system, which has to know the type.
// The macro must stand at global scope, so it cannot move into the namespace below.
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

// A self-signed certificate, as the extra CA file.
const QByteArray caPem = "-----BEGIN CERTIFICATE-----\n"
                         "MIIBkDCCATWgAwIBAgIUNfkssqPgnDyB1Lzm6EGTKiBou2gwCgYIKoZIzj0EAwIw\n"
                         "HDEaMBgGA1UEAwwRdmFybmljayB0ZXN0IHJvb3QwIBcNMjYxMjE2MDc0MTMyWhgP\n"
                         "MjEyNjExMjIwNzQxMzJaMBwxGjAYBgNVBAMMEXZhcm5pY2sgdGVzdCByb290MFkw\n"
                         "EwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE26vlFcVmNaFVSlP10T2T3KVOO5A4BgMa\n"
                         "jaC66N4uKku9wVR978nbEFw8oVmaRsAQJ2MulgG4zWCrhi5JJ6zCaqNTMFEwHQYD\n"
                         "VR0OBBYEFP+5RCHMsJqB5vDsrN5LYo276WgtMB8GA1UdIwQYMBaAFP+5RCHMsJqB\n"
                         "5vDsrN5LYo276WgtMA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSQAwRgIh\n"
                         "AJUOmyobWyg5MS06kbI2EFWpySkC0EurzI6Ot4GaR7l6AiEA0tme/VJfEcy4YylI\n"
                         "1GAe6O3pSKLD/jrIaXqGY9H6Jx0=\n"
                         "-----END CERTIFICATE-----\n";

// Flattens the hosts into a list so that one QCOMPARE covers them and data rows can override by
// index: 0 signin_host, 1 auth_host, 2 home_host, 3 order_host, 4 trial_host, 5 mobile_host, 6
// ca_file. Changing the order here shifts the meaning of some[3], trial[4] and comma[6] below.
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

// The expected text nests one address in another. The service address is percent-encoded once, so
// its colon is %3A; the targetUrl inside it is encoded before that as well, so its colon becomes
// %3A and then %253A. With home.test:7000 the port's colon takes the same path and ends as
// home.test%253A7000, while the colon after the sign-in host stays plain because that host is not
// inside a parameter.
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
    // Different names for each role show a swap that equal hosts would hide.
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
    // Compared as text and not as QUrl, so the order of the parameters and each level of encoding
    // count.
    QCOMPARE(StoreAddress::signInPage(hosts), expected);
}

void TestStoreAddress::otherAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    // Each address is built while the table is filled, so the test slot only compares two strings.
    // The object test gives each of its three hosts a port of its own, so an address built on the
    // wrong host fails.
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

    // %1 follows the digits 10, so the code becomes the last digit of a number: code 3 gives
    // getFreeTabData-1-103--1-1000.jsonp. The row with the default host spells that result out,
    // independent of this pattern.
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

    // The picture address starts with two slashes and has no scheme, so pictureScheme must end
    // with the colon and bring no slash of its own.
    QTest::newRow("picture") << StoreAddress::pictureScheme() +
                                    QStringLiteral("//imgservice.suning.cn/uimg1/b2c/x_400x400.jpg")
                             << QStringLiteral(
                                    "https://imgservice.suning.cn/uimg1/b2c/x_400x400.jpg");

    QTest::newRow("trial page, default host")
        << StoreAddress::trialPage(defaults, QStringLiteral("12345"))
        << QStringLiteral("https://try.m.suning.com/sy_content.html?productId=12345");
    // The id has to stay text from end to end: read as a number, it would lose its three leading
    // zeros.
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

// A host is a name or address with an optional port from 1 to 65535. It is placed directly after
// the scheme of an address, so characters that end or move the host part there, such as / ? # and
// @, make it invalid.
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
    // 65536 has five digits like the largest port, so counting digits is not enough; the value
    // itself must be compared.
    QTest::newRow("port beyond 65535") << QStringLiteral("a.test:65536") << false;
    QTest::newRow("port 0") << QStringLiteral("a.test:0") << false;
    QTest::newRow("port 1") << QStringLiteral("a.test:1") << true;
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
    // "$DIR" stands for the folder of store.ini, which also holds ca.pem (a
    // certificate), garbage.pem, empty.pem and the folder sub.
    QTest::addColumn<QByteArray>("ini"); // null: no file at all
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("lines"); // a piece of each log line

    const QStringList defaults = fields(StoreHosts());
    const QStringList none;

    // QByteArray() is null while QByteArray("") is only empty, and hostsFromFile tells them apart
    // with isNull(). Both cases are ordinary: defaults and no log line.
    QTest::newRow("missing file") << QByteArray() << defaults << none;
    QTest::newRow("empty file") << QByteArray("") << defaults << none;

    QStringList some = defaults;
    some[3] = QStringLiteral("127.0.0.1:8443");
    some[5] = QStringLiteral("m.test");
    some[6] = QStringLiteral("$DIR/ca.pem");
    QTest::newRow("some keys overridden, the others kept")
        << QByteArray("[store]\norder_host=127.0.0.1:8443\nmobile_host = m.test\n"
                      "ca_file=$DIR/ca.pem\n")
        << some << none;

    // Each host has its own letter and port, so a value stored under the wrong key shows.
    const QStringList all = {QStringLiteral("s.test:1"),   QStringLiteral("a.test:2"),
                             QStringLiteral("h.test:3"),   QStringLiteral("o.test:4"),
                             QStringLiteral("t.test:5"),   QStringLiteral("m.test:65535"),
                             QStringLiteral("$DIR/ca.pem")};
    QTest::newRow("every key, CR LF, comments")
        << QByteArray("; test store\r\n[store]\r\nsignin_host=s.test:1\r\nauth_host=a.test:2\r\n"
                      "home_host=h.test:3\r\norder_host=o.test:4\r\ntrial_host=t.test:5\r\n"
                      "mobile_host=m.test:65535\r\nca_file=$DIR/ca.pem\r\n")
        << all << none;

    // One bad value discards the whole file, also the good keys before it.
    QTest::newRow("host with a path")
        << QByteArray("[store]\ntrial_host=t.test\norder_host=evil.test/steal\nca_file=x.pem\n")
        << defaults << QStringList{QStringLiteral("order_host 不是有效的主机名或端口")};
    // A key with nothing after the equals sign counts as a bad host, not as an absent key, so the
    // file is discarded. An empty ca_file, further down, is accepted.
    QTest::newRow("empty host") << QByteArray("[store]\norder_host=\n") << defaults
                                << QStringList{QStringLiteral("order_host")};
    QTest::newRow("port 99999") << QByteArray("[store]\ntrial_host=t.test:99999\n") << defaults
                                << QStringList{QStringLiteral("trial_host")};
    QTest::newRow("port 0") << QByteArray("[store]\ntrial_host=t.test:0\n") << defaults
                            << QStringList{QStringLiteral("trial_host")};

    // What the file cannot be read as: the real store, and one line that says why.
    QTest::newRow("plain text") << QByteArray("use the test store please\n") << defaults
                                << QStringList{QStringLiteral("第 1 行在第一个节标题之前")};
    // The literal is split after \x7f because E would be read as another hex digit. The length 9
    // is given because there is a NUL at index 7; without it the array would end there and lose
    // the 0xFF that makes it invalid UTF-8.
    QTest::newRow("binary") << QByteArray("\x7f"
                                          "ELF\x02\x01\x01\x00\xff",
                                          9)
                            << defaults << QStringList{QStringLiteral("不是有效的 UTF-8")};
    QTest::newRow("duplicate key") << QByteArray("[store]\ntrial_host=a.test\ntrial_host=b.test\n")
                                   << defaults << QStringList{QStringLiteral("第 3 行的键重复")};
    QTest::newRow("saved with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[store]\ntrial_host=t.test\n") << defaults
        << QStringList{QStringLiteral("字节顺序标记")};
    // <folder> and <fifo> are not file contents but signals to hostsFromFile to create something
    // else under the name store.ini. Nothing writes to the pipe, so a blocking open for reading
    // would hang the test instead of failing it.
    QTest::newRow("folder") << QByteArray("<folder>") << defaults
                            << QStringList{QStringLiteral("不是普通文件")};
    QTest::newRow("named pipe") << QByteArray("<fifo>") << defaults
                                << QStringList{QStringLiteral("不是普通文件")};
    // The x characters alone make 65536 bytes; with the section, the comment sign and the line
    // ends the file has 65547, just past the limit.
    QTest::newRow("larger than 64 KB")
        << QByteArray("[store]\n; " + QByteArray(64 * 1024, 'x') + "\n") << defaults
        << QStringList{QStringLiteral("超过 64 KB")};

    // Unknown keys are named and left out; the rest is used.
    QStringList trial = defaults;
    trial[4] = QStringLiteral("t.test");
    QTest::newRow("misspelled key")
        << QByteArray("[store]\ntrail_host=x.test\ntrial_host=t.test\n") << trial
        << QStringList{QStringLiteral("[store] 的 trail_host 不是已知的设置")};
    QTest::newRow("keys outside [store]")
        << QByteArray("[other]\norder_host=x.test\n[store]\ntrial_host=t.test\n") << trial
        << QStringList{QStringLiteral("[other] 的 order_host")};
    QTest::newRow("key in capitals is known")
        << QByteArray("[store]\nTrial_Host=t.test\n") << trial << none;

    // A CA file that cannot serve: the system roots alone, and one line.
    const QString caUnused = QStringLiteral("ca_file 无法使用");
    // Unlike a bad host, an unusable CA file costs only its own setting: trial_host is kept and
    // ca_file goes back to its default.
    for (const char *file : {"missing.pem", "empty.pem", "garbage.pem", "sub"}) {
        QTest::newRow(file) << "[store]\ntrial_host=t.test\nca_file=$DIR/" + QByteArray(file) + "\n"
                            << trial << QStringList{caUnused};
    }
    QStringList comma = trial;
    // An INI reader such as QSettings takes an unquoted comma as a list separator; the path has to
    // arrive whole, with its comma and space.
    comma[6] = QStringLiteral("$DIR/a, b.pem");
    QTest::newRow("CA file with a comma in its name")
        << QByteArray("[store]\ntrial_host=t.test\nca_file=$DIR/a, b.pem\n") << comma << none;
    QTest::newRow("no CA file") << QByteArray("[store]\ntrial_host=t.test\nca_file=\n") << trial
                                << none;
    // The log lines are matched by position, so the unknown key must be reported before the CA
    // file.
    QTest::newRow("two problems, two lines")
        << QByteArray("[store]\ntrial_host=t.test\nport=1\nca_file=$DIR/empty.pem\n") << trial
        << QStringList{QStringLiteral("port"), caUnused};
}

void TestStoreAddress::hostsFromFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, lines);

    // The folder is deleted when dir goes out of scope, and the CA paths point into it, so it must
    // outlive the call to fromFile.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("store.ini"));
    auto put = [&dir](const QString &name, const QByteArray &content) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    put(QStringLiteral("ca.pem"), caPem);
    put(QStringLiteral("a, b.pem"), caPem);
    put(QStringLiteral("empty.pem"), QByteArray());
    put(QStringLiteral("garbage.pem"),
        "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    if (ini == "<folder>")
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("store.ini")));
    else if (ini == "<fifo>")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (!ini.isNull())
        put(QStringLiteral("store.ini"),
            QByteArray(ini).replace("$DIR", QFile::encodeName(dir.path())));
    for (QString &field : expected)
        field.replace(QStringLiteral("$DIR"), dir.path());

    const Loaded<StoreHosts> hosts = StoreHosts::fromFile(path);
    QCOMPARE(fields(hosts.value), expected);
    // Splitting an empty string gives a list with one empty entry, so the complete case needs its
    // own empty list; otherwise a row that expects no lines would count one.
    const QStringList logged =
        hosts.complete() ? QStringList() : hosts.problems.split(QLatin1Char('\n'));
    // QCOMPARE leaves the function on a mismatch, so the loop never reads past the end of logged.
    QCOMPARE(logged.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(logged.at(i).contains(lines.at(i)), qPrintable(logged.at(i)));
}

QTEST_GUILESS_MAIN(TestStoreAddress)
#include "tst_storeaddress.moc"
