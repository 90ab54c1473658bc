/*
 * Runs HttpClient::get() against a fake store over TLS and checks both the answer it returns and
 * the requests the store saw. Each test lays down routes as JSON, builds an HttpRequest that
 * trusts the test CA, and compares the response with FakeStore::requests(). The store's request
 * log is shared by the tests, so it is emptied before each one, while routes stay until the next
 * setRoutes(). Beyond plain answers the tests cover redirects, cookies across hops, charset
 * decoding, refused connections, the time limit and the abort flag.
 */
#include "app/httpclient.h"
#include "app/storehosts.h"
#include "tests/support/fakestore.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSet>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Routes as JSON text; {host} and {other} stand for the store's two host
// names, {plain} for plainHost.
void setRoutes(const char *json, const QByteArray &plainHost = {})
{
    QByteArray text(json);
    // Without a plainHost the mark becomes empty text, which does no harm to routes that do not
    // use it.
    text.replace("{plain}", plainHost);
    text.replace("{host}", FakeStore::host().toLatin1());
    text.replace("{other}", FakeStore::otherHost().toLatin1());
    QJsonParseError error;
    const QJsonDocument routes = QJsonDocument::fromJson(text, &error);
    // A broken table is a mistake in the test itself, so the run stops here instead of reporting a
    // failure of the client. Valid JSON that is not an object, such as a list, ends here too.
    if (!routes.isObject())
        qFatal("bad routes in the test: %s", qPrintable(error.errorString()));
    FakeStore::setRoutes(routes.object());
}

// Splits a Cookie header into its pairs so that two headers compare equal whatever their order:
// "a=1; b=2" and "b=2; a=1" give the same set. An empty header splits into one empty part, which
// is skipped, so it gives an empty set.
QSet<QByteArray> cookieSet(const QString &header)
{
    QSet<QByteArray> set;
    for (const QByteArray &part : header.toLatin1().split(';')) {
        if (!part.trimmed().isEmpty())
            set.insert(part.trimmed());
    }
    return set;
}

QStringList paths(const QVector<FakeStore::Request> &requests)
{
    QStringList list;
    for (const FakeStore::Request &r : requests)
        list << r.path;
    return list;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private:
    // Filled once by initTestCase() and read by request() for every test after it.
    QString caFile;

    // The common starting point: the store's first host, the test CA, and the client's own
    // defaults for the rest. Tests change the returned copy where they need another time limit,
    // address or flag.
    HttpRequest request(const QString &path, const QByteArray &cookieHeader = {}) const
    {
        HttpRequest r;
        r.url = FakeStore::origin() + path;
        r.cookieHeader = cookieHeader;
        r.caFile = caFile;
        return r;
    }

private Q_SLOTS:
    void initTestCase();
    void init();

    void plainGetGivesStatusAndBody();
    void errorStatusIsStillAnAnswer_data();
    void errorStatusIsStillAnAnswer();
    void cookieHeaderGoesOnEveryHopOfACrossHostRedirect_data();
    void cookieHeaderGoesOnEveryHopOfACrossHostRedirect();
    void cookieSetInTheChainGoesOnlyWithItsLaterHops_data();
    void cookieSetInTheChainGoesOnlyWithItsLaterHops();
    void bodyIsDecodedByTheDeclaredCharset_data();
    void bodyIsDecodedByTheDeclaredCharset();
    void refusedRequestsFail_data();
    void refusedRequestsFail();
    void silentServerTimesOut();
    void abortFromAnotherThreadEndsTheRequest();
    void abortSetBeforehandSendsNothing();
};

void TestHttpClient::initTestCase()
{
    QString error;
    // The name is relative, so the test has to run in the folder that holds store.ini.
    caFile = StoreHosts::fromFile(QStringLiteral("store.ini"), &error).ca_file;
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(QFile::exists(caFile), "store.ini must name the test CA");
}

// Runs before each data row as well as each test, so the counts and paths compared below belong to
// one row alone.
void TestHttpClient::init()
{
    FakeStore::clearRequests();
}

void TestHttpClient::plainGetGivesStatusAndBody()
{
    setRoutes(R"({"/plain": {"body": "hello store", "headers": {"Content-Type": "text/plain"}}})");

    const HttpResponse response = HttpClient::get(request(QStringLiteral("/plain")));

    QVERIFY2(response.ok, qPrintable(response.error));
    QVERIFY(response.error.isEmpty());
    // QCOMPARE wants the same type on both sides, and status is a long, hence the L.
    QCOMPARE(response.status, 200L);
    QCOMPARE(response.body, QByteArray("hello store"));
    const QVector<FakeStore::Request> seen = FakeStore::requests();
    // Exactly one request: a client that asked twice would still return the right body.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].method, QStringLiteral("GET"));
    QCOMPARE(seen[0].host, FakeStore::host());
}

void TestHttpClient::errorStatusIsStillAnAnswer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<long>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("404 with a page") << QStringLiteral("/gone") << 404L << QByteArray("gone away");
    QTest::newRow("500 with a page") << QStringLiteral("/broken") << 500L << QByteArray("broken");
    // The status has to come from the last hop, 500, and not from the redirect that led there.
    QTest::newRow("500 after a redirect")
        << QStringLiteral("/to-broken") << 500L << QByteArray("broken");
}

void TestHttpClient::errorStatusIsStillAnAnswer()
{
    QFETCH(QString, path);
    QFETCH(long, status);
    QFETCH(QByteArray, body);
    setRoutes(R"({"/gone": {"status": 404, "body": "gone away"},
                  "/broken": {"status": 500, "body": "broken"},
                  "/to-broken": {"redirect": "/broken"}})");

    const HttpResponse response = HttpClient::get(request(path));

    // `ok` says that an answer came back whole, not that the store was pleased; callers must look
    // at `status` for that.
    QVERIFY2(response.ok, qPrintable(response.error));
    QCOMPARE(response.status, status);
    QCOMPARE(response.body, body);
}

void TestHttpClient::cookieHeaderGoesOnEveryHopOfACrossHostRedirect_data()
{
    QTest::addColumn<QByteArray>("cookieHeader");

    // Names and values go exactly as given, characters like "/" and "=" included.
    QTest::newRow("given cookies") << QByteArray("a=1; token=x/y=z; e=");
    QTest::newRow("no cookies") << QByteArray();
}

void TestHttpClient::cookieHeaderGoesOnEveryHopOfACrossHostRedirect()
{
    QFETCH(QByteArray, cookieHeader);
    // The first host sets a cookie of its own, which must not follow to the other host.
    setRoutes(R"({"/cross": {"redirect": "https://{other}/landing",
                             "set_cookies": ["mine=1; Path=/"]},
                  "/landing": {"body": "end"}})");

    const HttpResponse response = HttpClient::get(request(QStringLiteral("/cross"), cookieHeader));

    QVERIFY2(response.ok, qPrintable(response.error));
    QCOMPARE(response.body, QByteArray("end"));
    const QVector<FakeStore::Request> seen = FakeStore::requests();
    // Both hops in order, so the cookie checks below are known to look at the redirect and its
    // target.
    QCOMPARE(paths(seen), QStringList({QStringLiteral("/cross"), QStringLiteral("/landing")}));
    QCOMPARE(seen[0].host, FakeStore::host());
    QCOMPARE(seen[1].host, FakeStore::otherHost());
    for (const FakeStore::Request &hop : seen) {
        // hasCookie tells a missing header from an empty one: with no cookies given, neither hop
        // may carry a Cookie line at all. The exact comparison after it would also catch "mine=1"
        // leaking to the other host.
        QCOMPARE(hop.hasCookie, !cookieHeader.isEmpty());
        QCOMPARE(hop.cookie.toLatin1(), cookieHeader);
    }
}

void TestHttpClient::cookieSetInTheChainGoesOnlyWithItsLaterHops_data()
{
    QTest::addColumn<QByteArray>("cookieHeader");

    QTest::newRow("besides given cookies") << QByteArray("a=1");
    QTest::newRow("without given cookies") << QByteArray();
}

void TestHttpClient::cookieSetInTheChainGoesOnlyWithItsLaterHops()
{
    QFETCH(QByteArray, cookieHeader);
    // The redirect stays on one host and the cookie's path covers /landing, so this time the
    // cookie has to go along.
    setRoutes(R"({"/setter": {"redirect": "/landing", "set_cookies": ["fresh=1; Path=/"]},
                  "/landing": {"body": "end"}})");

    // Two separate calls: the first passes through /setter to /landing, the second goes straight
    // to /landing. That makes three requests, and seen[2] is the one that belongs to the second
    // call.
    QVERIFY(HttpClient::get(request(QStringLiteral("/setter"), cookieHeader)).ok);
    QVERIFY(HttpClient::get(request(QStringLiteral("/landing"), cookieHeader)).ok);

    const QVector<FakeStore::Request> seen = FakeStore::requests();
    QCOMPARE(paths(seen), QStringList({QStringLiteral("/setter"), QStringLiteral("/landing"),
                                       QStringLiteral("/landing")}));
    QCOMPARE(seen[0].cookie.toLatin1(), cookieHeader);

    // Compared as a set, since the place of the new cookie among the given ones does not matter.
    // With "a=1" given the second hop carries a=1 and fresh=1; with nothing given, fresh=1 alone.
    QSet<QByteArray> withFresh = cookieSet(QString::fromLatin1(cookieHeader));
    withFresh.insert("fresh=1");
    QCOMPARE(cookieSet(seen[1].cookie), withFresh);

    // A new request starts without anything an earlier one received.
    QCOMPARE(seen[2].hasCookie, !cookieHeader.isEmpty());
    QCOMPARE(seen[2].cookie.toLatin1(), cookieHeader);
}

void TestHttpClient::bodyIsDecodedByTheDeclaredCharset_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("text");

    const QString freeTrial = QStringLiteral("免费试用");
    // The charset column holds the name as the client reports it, in lower case, although the
    // store sends "GBK".
    QTest::newRow("GBK") << QStringLiteral("/gbk") << QByteArray("gbk") << freeTrial;
    // U+20000 exists in GB18030 only, as four bytes.
    QTest::newRow("GB18030 in quotes") << QStringLiteral("/gb18030") << QByteArray("gb18030")
                                       << QString::fromUcs4(U"\U00020000免费");
    // The header reads "q=1;Charset=gb2312": another parameter first, no space after the semicolon
    // and a capital C, none of which may hide the charset.
    QTest::newRow("gb2312, charset after another parameter")
        << QStringLiteral("/gb2312") << QByteArray("gb2312") << QStringLiteral("免费");
    QTest::newRow("UTF-8 declared") << QStringLiteral("/utf8") << QByteArray("utf-8") << freeTrial;
    QTest::newRow("no charset") << QStringLiteral("/plain") << QByteArray() << freeTrial;
    QTest::newRow("no Content-Type") << QStringLiteral("/bare") << QByteArray() << freeTrial;
    // An unknown name is still reported in `charset`, but the text is decoded as UTF-8, just as
    // when no charset is declared.
    QTest::newRow("unknown charset")
        << QStringLiteral("/unknown") << QByteArray("x-no-such-set") << freeTrial;
    // Only the final response counts, not the redirect's own Content-Type.
    QTest::newRow("charset of the final response")
        << QStringLiteral("/to-gbk") << QByteArray("gbk") << freeTrial;
}

void TestHttpClient::bodyIsDecodedByTheDeclaredCharset()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, charset);
    QFETCH(QString, text);
    // The bytes are written out here rather than made with QTextCodec, so the
    // test does not share the decoder it checks.
    FakeStore::writeFile(QStringLiteral("gbk.bin"), QByteArray::fromHex("c3e2b7d1cad4d3c3"));
    // Four bytes for the first character, then two for each of the others; a decoder for plain GBK
    // could not read the start.
    FakeStore::writeFile(QStringLiteral("gb18030.bin"), QByteArray::fromHex("95328236c3e2b7d1"));
    FakeStore::writeFile(QStringLiteral("gb2312.bin"), QByteArray::fromHex("c3e2b7d1"));
    FakeStore::writeFile(QStringLiteral("utf8.bin"), QStringLiteral("免费试用").toUtf8());
    // In a raw string the backslashes reach the JSON parser, so the GB18030 header really carries
    // quotes around its value. The null under /bare is how a route asks for no Content-Type.
    setRoutes(R"({
        "/gbk": {"body_file": "gbk.bin", "headers": {"Content-Type": "text/html; charset=GBK"}},
        "/gb18030": {"body_file": "gb18030.bin",
                     "headers": {"Content-Type": "text/html; charset=\"GB18030\""}},
        "/gb2312": {"body_file": "gb2312.bin",
                    "headers": {"Content-Type": "text/html; q=1;Charset=gb2312"}},
        "/utf8": {"body_file": "utf8.bin",
                  "headers": {"Content-Type": "application/json; charset=utf-8"}},
        "/plain": {"body_file": "utf8.bin", "headers": {"Content-Type": "text/plain"}},
        "/bare": {"body_file": "utf8.bin", "headers": {"Content-Type": null}},
        "/unknown": {"body_file": "utf8.bin",
                     "headers": {"Content-Type": "text/html; charset=x-no-such-set"}},
        "/to-gbk": {"redirect": "/gbk", "body": "moved",
                    "headers": {"Content-Type": "text/html; charset=utf-8"}}})");

    const HttpResponse response = HttpClient::get(request(path));

    QVERIFY2(response.ok, qPrintable(response.error));
    QCOMPARE(response.charset, charset);
    QCOMPARE(response.text(), text);
}

// `reached` lists the paths the store may have seen by the time the request fails. An empty list
// means that the failure has to come before any request is sent to it.
void TestHttpClient::refusedRequestsFail_data()
{
    // {origin} and {host} are the fake store, {plain} a listener without TLS.
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<QByteArray>("cookieHeader");
    QTest::addColumn<QStringList>("reached");

    QTest::newRow("certificate of an unknown CA")
        << QStringLiteral("{origin}/plain") << false << QByteArray() << QStringList();
    QTest::newRow("plain http address")
        << QStringLiteral("http://{plain}/plain") << true << QByteArray() << QStringList();
    // The first hop is allowed and reaches the store; it is the step down from TLS that has to be
    // refused.
    QTest::newRow("redirect to plain http")
        << QStringLiteral("{origin}/to-http") << true << QByteArray()
        << QStringList{QStringLiteral("/to-http")};
    // Eleven requests are the first one and ten followed redirects. The list goes through QVector
    // because Qt 5's QStringList has no constructor that repeats a value.
    QTest::newRow("endless redirects")
        << QStringLiteral("{origin}/loop") << true << QByteArray()
        << QStringList(QVector<QString>(11, QStringLiteral("/loop")).toList());
    QTest::newRow("nothing listening")
        << QStringLiteral("https://127.0.0.1:1/plain") << true << QByteArray() << QStringList();
    // Sent as it stands, the line break would end the Cookie line and make the rest a header of
    // its own.
    QTest::newRow("cookie that would start a header line")
        << QStringLiteral("{origin}/plain") << true << QByteArray("a=1\r\nX-Injected: 1")
        << QStringList();
}

void TestHttpClient::refusedRequestsFail()
{
    QFETCH(QString, url);
    QFETCH(bool, trustTestCa);
    QFETCH(QByteArray, cookieHeader);
    QFETCH(QStringList, reached);
    // Anything that connects here went out without TLS.
    QTcpServer plain;
    // No port is given, so the system picks a free one; serverPort() tells which, and the routes
    // are written after that.
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    const QByteArray plainHost = "127.0.0.1:" + QByteArray::number(plain.serverPort());
    setRoutes(R"({"/plain": {"body": "hello"},
                  "/to-http": {"redirect": "http://{plain}/plain"},
                  "/loop": {"redirect": "/loop"}})",
              plainHost);

    // The empty path is a filler: this call supplies the CA and cookies, and the address is put in
    // below from the row.
    HttpRequest r = request(QString(), cookieHeader);
    r.url = QString(url)
                .replace(QLatin1String("{origin}"), FakeStore::origin())
                .replace(QLatin1String("{plain}"), QString::fromLatin1(plainHost));
    r.timeoutMs = 5000;
    if (!trustTestCa)
        r.caFile.clear();
    const HttpResponse response = HttpClient::get(r);

    QVERIFY(!response.ok);
    QVERIFY(!response.error.isEmpty());
    // Holds for the redirect rows too: nothing received on the way may be passed off as the
    // answer.
    QVERIFY(response.body.isEmpty());
    QCOMPARE(paths(FakeStore::requests()), reached);
    // Asks the listening socket directly and without waiting, so a connection made during the
    // request is noticed even if no event loop has run since.
    QVERIFY(!plain.waitForNewConnection(0));
}

void TestHttpClient::silentServerTimesOut()
{
    // A billion milliseconds is over eleven days, so in practice the store never answers.
    setRoutes(R"({"/silent": {"delay_ms": 1000000000}})");
    HttpRequest r = request(QStringLiteral("/silent"));
    r.timeoutMs = 1500;

    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = HttpClient::get(r);
    const qint64 took = clock.elapsed();

    QVERIFY(!response.ok);
    QVERIFY(!response.error.isEmpty());
    // The limit of 1500 ms lies well inside this band. The lower bound rules out a request that
    // failed at once for another reason; the upper one leaves room for a slow machine.
    QVERIFY2(took >= 1000 && took < 15000, qPrintable(QString::number(took)));
}

void TestHttpClient::abortFromAnotherThreadEndsTheRequest()
{
    setRoutes(R"({"/silent": {"delay_ms": 1000000000}})");
    std::atomic_bool abort{false};
    HttpRequest r = request(QStringLiteral("/silent"));
    // Two minutes, far beyond the 30 s allowed below, so the time limit cannot be what ends the
    // request.
    r.timeoutMs = 120000;
    r.abort = &abort;

    // Pulls the flag once the store has the request, so the abort meets a
    // transfer under way.
    std::thread stopper([&abort] {
        // Looks every 50 ms, 200 times at most, so about 10 s. The flag is set even if no request
        // turned up, so the test cannot hang; the path check further down then fails.
        for (int i = 0; i < 200 && FakeStore::requests().isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        abort = true;
    });
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = HttpClient::get(r);
    const qint64 took = clock.elapsed();
    // Joined before the first check, because a failing QVERIFY returns from the test, and
    // destroying a thread that is still joinable ends the whole program. The thread also uses the
    // local `abort`.
    stopper.join();

    QVERIFY(!response.ok);
    QVERIFY(!response.error.isEmpty());
    QCOMPARE(paths(FakeStore::requests()), QStringList{QStringLiteral("/silent")});
    // Far below the time limit: it was the flag that ended it.
    QVERIFY2(took < 30000, qPrintable(QString::number(took)));
}

void TestHttpClient::abortSetBeforehandSendsNothing()
{
    setRoutes(R"({"/plain": {"body": "hello"}})");
    // May be const because the request takes a pointer to a const flag: the client reads it and
    // never sets it.
    const std::atomic_bool abort{true};
    HttpRequest r = request(QStringLiteral("/plain"));
    r.abort = &abort;

    const HttpResponse response = HttpClient::get(r);

    QVERIFY(!response.ok);
    QVERIFY(!response.error.isEmpty());
    QVERIFY(FakeStore::requests().isEmpty());
}

// No widgets are used, so this main makes a QCoreApplication and the test needs no display.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
