/*
 * Checks an HTTP client against local servers: what it sends, where cookies go, how bodies are
 * decoded and capped, and how calls end by limit, abort or a dead connection. A test sets routes
 * on a store, builds requests with the class's helpers, runs them through HttpClient::get or
 * getAll, then compares the responses with the requests the store logged. The HTTP/1.1 store, its
 * log and the client's kept connections are shared by the whole process, so a row may meet
 * connections that an earlier one left open. Rows over either protocol go through EitherStore, and
 * those about dying links put a Relay between client and store. One test runs this same program
 * again inside its own network and mount namespace.
 */
#include "base/httpclient.h"
#include "base/messages.h"
#include "tests/support/fakestore.h"
#include "tests/support/linkfaults.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Routes as JSON text; {host} and {other} stand for the store's two host
// names, {port2} for its second port, {plain} for plainHost.
void setRoutes(const char *json, const QByteArray &plainHost = {})
{
    // A placeholder is a name directly between braces, while a brace that opens a JSON object here
    // is followed by a quote, so the replacements cannot hit the routes' own syntax. Without a
    // plainHost, {plain} becomes empty text.
    QByteArray text(json);
    text.replace("{plain}", plainHost);
    text.replace("{host}", FakeStore::host().toLatin1());
    text.replace("{other}", FakeStore::otherHost().toLatin1());
    text.replace("{port2}", FakeStore::otherPortHost().toLatin1());
    QJsonParseError error;
    const QJsonDocument routes = QJsonDocument::fromJson(text, &error);
    // Bad JSON is a mistake in the test and not in the client, so qFatal ends the whole program at
    // once. Going on would run the row against whatever routes were set before.
    if (!routes.isObject())
        qFatal("bad routes in the test: %s", qPrintable(error.errorString()));
    FakeStore::setRoutes(routes.object());
}

// Compares Cookie headers by content where the order of the pairs is not fixed: "a=1; fresh=1" and
// "fresh=1; a=1" give the same set. Blank parts are dropped, so an empty header gives an empty
// set. A pair sent twice would count once, so the tests that need the exact header compare the
// text instead.
QSet<QByteArray> cookieSet(const QString &header)
{
    QSet<QByteArray> set;
    for (const QByteArray &part : header.toLatin1().split(';')) {
        if (!part.trimmed().isEmpty())
            set.insert(part.trimmed());
    }
    return set;
}

// Keeps the order and the repeats of the log, so comparing with a list checks which requests came,
// how often and in what sequence.
QStringList paths(const QVector<FakeStore::Request> &requests)
{
    QStringList list;
    for (const FakeStore::Request &r : requests)
        list << r.path;
    return list;
}

// Serves both as an expectation, times(4, "kept") being four equal answers, and as a list of empty
// strings to be filled by index when answers come in any order.
QStringList times(int count, const QString &text)
{
    return QVector<QString>(count, text).toList();
}

// The store of a row that runs over either protocol: the fake store for
// HTTP/1.1, or an HTTP/2 store of its own with the same routes.
class EitherStore
{
public:
    // For HTTP/1.1 this replaces the routes of the one shared FakeStore, so two such objects are
    // the same server and the later routes hold for both. An HTTP/2 object has a server to itself.
    // goawayAfter has an effect with HTTP/2 alone.
    EitherStore(bool http2, const QJsonObject &routes, int goawayAfter = 0)
    {
        // Whether m_http2 is set is the record of the protocol: the other methods choose their
        // store by it.
        if (http2)
            m_http2 = std::make_unique<Http2Store>(routes, goawayAfter);
        else
            FakeStore::setRoutes(routes);
    }

    // To be checked before port() or origin() is used. With HTTP/1.1 it is empty, since nothing
    // was started here.
    QString problem() const { return m_http2 ? m_http2->problem() : QString(); }
    quint16 port() const
    {
        return m_http2
                   ? m_http2->port()
                   : static_cast<quint16>(FakeStore::host().section(QLatin1Char(':'), 1).toUInt());
    }
    QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }
    QStringList paths() const
    {
        // The leading :: is needed because this method's own name hides the free function. For
        // HTTP/1.1 the log is the shared one, counted from the last clearRequests(), so it also
        // holds what other objects caused in the same row.
        return m_http2 ? m_http2->paths() : ::paths(FakeStore::requests());
    }

private:
    // Null stands for HTTP/1.1. When set, the server belongs to this object and goes away with it.
    std::unique_ptr<Http2Store> m_http2;
};

// Set only in a copy of this test that runs in a network and mount namespace of
// its own: the resolver configuration to put in place of /etc/resolv.conf.
const char *const lookUpNamespaceVariable = "VARNICK_LOOKUP_NAMESPACE";

// A new network namespace starts with its loopback interface down.
bool bringLoopbackUp(QString *error)
{
    // The socket sends nothing; the ioctl calls just need a descriptor to reach the network stack.
    // The flags are read, changed and written back. On failure *error gets the system's text and
    // the result is false.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ifreq interface {
    };
    // The structure starts zeroed and at most IFNAMSIZ - 1 characters are copied, so the name
    // always ends with a zero byte.
    std::strncpy(interface.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &interface) == 0;
    if (ok) {
        // SIOCSIFFLAGS sets the whole flag word, so IFF_UP is added to the flags just read;
        // writing it alone would clear the others. The cast is there because | widens the short to
        // int.
        interface.ifr_flags = static_cast<short>(interface.ifr_flags | IFF_UP);
        ok = ::ioctl(fd, SIOCSIFFLAGS, &interface) == 0;
    }
    // errno is read before close(), which may overwrite it.
    if (!ok)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return ok;
}

// A name server on 127.0.0.1:53 that takes every query and answers none.
int silentNameServer(QString *error)
{
    // Binding is enough, and nothing ever reads from the socket. With the port taken, the kernel
    // accepts the queries and they stay unanswered. With no socket there, it would report the port
    // as unreachable, and the look-up could fail at once instead of hanging.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Ports below 1024 normally need a privilege, which is one reason for calling this inside the
    // namespaces.
    address.sin_port = htons(53);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        // bind() may have failed on a socket that was opened, which must then be closed here, as
        // the caller gets just -1.
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and has to keep it open until the look-up is over, or the
    // port stops swallowing queries.
    return fd;
}

} // namespace

// Qt Test runs the private slots in the order declared, once per data row, with init() before each
// run. A QVERIFY or QCOMPARE that fails returns from the function it stands in, so threads are
// joined and shared state is put back before the checks that might fail.
class TestHttpClient : public QObject
{
    Q_OBJECT

private:
    // Set once in initTestCase() and then copied into the requests built by the helpers. A test
    // that wants the store's certificate refused clears the copy in its own request.
    QString caFile;

    // Cookies may go to FakeStore::host() alone unless the test adds hosts, so a redirect to the
    // store's other name or port already counts as leaving. The limits stay at HttpRequest's
    // defaults.
    HttpRequest request(const QString &path, const QByteArray &cookieHeader = {}) const
    {
        HttpRequest r;
        r.url = FakeStore::origin() + path;
        r.cookieHeader = cookieHeader;
        r.cookieHosts = QStringList{FakeStore::host()};
        r.caFile = caFile;
        return r;
    }

    // To another origin, which the cookies may go to.
    HttpRequest requestTo(const QString &origin, const QString &path) const
    {
        HttpRequest r = request(path);
        r.url = origin + path;
        r.cookieHosts = QStringList{QUrl(origin).authority()};
        return r;
    }

    // A request as a picture click makes it: a limit on the whole call alone.
    HttpRequest click(const QString &origin, const QString &path) const
    {
        HttpRequest r = requestTo(origin, path);
        // The values are given by position: 1500 ms for the whole call, zero for connecting and
        // for a pause, which sets no such limit, and 8 MB of body. A new field in the limits must
        // not shift them.
        r.limits = {1500, 0, 0, 8 * 1024 * 1024};
        return r;
    }

    // As a fetch makes them: limits on connecting and on a pause, a far higher
    // ceiling on the whole call.
    QVector<HttpRequest> fetch(const QString &origin, const QString &path, int count = 4) const
    {
        // With 1000 ms for a pause and 60000 ms for the whole call, a request stuck on a dead
        // connection is noticed after a second and still has most of its time left for another
        // try.
        HttpRequest r = requestTo(origin, path);
        r.limits = {60000, 1000, 1000, 64 * 1024 * 1024};
        return QVector<HttpRequest>(count, r);
    }

    // Each response's body, or its error.
    static QStringList outcomes(const QVector<HttpRequest> &requests)
    {
        // Answers arrive in the order they finish, so each is stored under its request's index,
        // and the list has its full size beforehand. A request that got no callback would show as
        // an empty string, which no expected list contains.
        QStringList list = times(requests.size(), QString());
        HttpClient::getAll(requests, [&list](int index, HttpResponse response) {
            list[index] = response.ok ? QString::fromUtf8(response.body) : response.error;
        });
        return list;
    }

private Q_SLOTS:
    void initTestCase();
    void init();

    void plainGetGivesStatusAndBody();
    void errorStatusIsStillAnAnswer_data();
    void errorStatusIsStillAnAnswer();
    void cookieHeaderGoesOnlyToHopsOfItsHosts_data();
    void cookieHeaderGoesOnlyToHopsOfItsHosts();
    void cookieHostRule_data();
    void cookieHostRule();
    void cookieSetInTheChainGoesOnlyWithItsLaterHops_data();
    void cookieSetInTheChainGoesOnlyWithItsLaterHops();
    void bodyIsDecodedByTheDeclaredCharset_data();
    void bodyIsDecodedByTheDeclaredCharset();
    void refusedRequestsFail_data();
    void refusedRequestsFail();
    void bodyIsCappedByItsLimit_data();
    void bodyIsCappedByItsLimit();
    void undecodableBodyFails_data();
    void undecodableBodyFails();
    void idleLimitServesASteadyTrickle_data();
    void idleLimitServesASteadyTrickle();
    void silentServerTimesOut();
    void abortFromAnotherThreadEndsTheRequest();
    void abortSetBeforehandSendsNothing();
    void hangingNameLookUpGivesWay_data();
    void hangingNameLookUpGivesWay();
    void keptConnectionServesLaterCalls_data();
    void keptConnectionServesLaterCalls();
    void changedCertificateIsVerifiedAgain();
    void callsAtOnceEndEachOnItsOwn();
    void abortEndsEveryCallInFlight();
    void http2CarriesCallsAtOnceOnOneConnection();
    void deadLinkCostsOneWaitNotOnePerClick_data();
    void deadLinkCostsOneWaitNotOnePerClick();
    void requestsOnADeadLinkAreSentAgain_data();
    void requestsOnADeadLinkAreSentAgain();
    void quietConnectionsAreNotTrusted();
    void sentAgainOnceWhenNothingCameBack_data();
    void sentAgainOnceWhenNothingCameBack();
    void goawayLeavesNoRequestBehind();
    void waitingAnswerIsNotIdleWhileAnotherIsHandedOut_data();
    void waitingAnswerIsNotIdleWhileAnotherIsHandedOut();
};

// If this check fails, Qt Test skips the other tests, which would otherwise fail one by one over a
// certificate that nobody could verify.
void TestHttpClient::initTestCase()
{
    caFile = FakeStore::caFile();
    QVERIFY2(QFile::exists(caFile), "the sandbox must name the test CA");
}

// The log starts empty for each data row, so the tests can index it from 0 and count from nothing.
// Open connections are left alone, and tests that count those take a starting value first.
void TestHttpClient::init()
{
    FakeStore::clearRequests();
}

void TestHttpClient::plainGetGivesStatusAndBody()
{
    // The route names no status, and the test expects 200 for it.
    setRoutes(R"({"/plain": {"body": "hello store", "headers": {"Content-Type": "text/plain"}}})");

    const HttpResponse response = HttpClient::get(request(QStringLiteral("/plain")));

    QVERIFY2(response.ok, qPrintable(response.error));
    QVERIFY(response.error.isEmpty());
    QVERIFY(response.failure().isEmpty());
    // QCOMPARE needs the same type on both sides, and status is a long, hence the L.
    QCOMPARE(response.status, 200L);
    QCOMPARE(response.body, QByteArray("hello store"));
    const QVector<FakeStore::Request> seen = FakeStore::requests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].method, QStringLiteral("GET"));
    QCOMPARE(seen[0].host, FakeStore::host());
}

void TestHttpClient::errorStatusIsStillAnAnswer_data()
{
    // The column types must match the values streamed in exactly: 404 without its L would be an
    // int and not fit the long column.
    QTest::addColumn<QString>("path");
    QTest::addColumn<long>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("404 with a page") << QStringLiteral("/gone") << 404L << QByteArray("gone away");
    QTest::newRow("500 with a page") << QStringLiteral("/broken") << 500L << QByteArray("broken");
    QTest::newRow("500 after a redirect")
        << QStringLiteral("/to-broken") << 500L << QByteArray("broken");
}

// Separates two questions a caller may ask. ok says that an HTTP answer arrived, and it is true
// for a 404; failure() says whether the answer is usable, and it gives "HTTP 状态 404" there. After
// a redirect the status is that of the last hop, 500 for /to-broken.
void TestHttpClient::errorStatusIsStillAnAnswer()
{
    QFETCH(QString, path);
    QFETCH(long, status);
    QFETCH(QByteArray, body);
    setRoutes(R"({"/gone": {"status": 404, "body": "gone away"},
                  "/broken": {"status": 500, "body": "broken"},
                  "/to-broken": {"redirect": "/broken"}})");

    const HttpResponse response = HttpClient::get(request(path));

    QVERIFY2(response.ok, qPrintable(response.error));
    QCOMPARE(response.status, status);
    QCOMPARE(response.body, body);
    // An answer all the same, but none that a caller may take for success.
    QCOMPARE(response.failure(), QStringLiteral("HTTP 状态 %1").arg(status));
}

void TestHttpClient::cookieHeaderGoesOnlyToHopsOfItsHosts_data()
{
    // {host}: 127.0.0.1 and the store's port; {other}: localhost, same port;
    // {port2}: 127.0.0.1 on a second port.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("otherIsAStoreHost");
    QTest::addColumn<QByteArray>("cookieHeader");
    QTest::addColumn<QStringList>("hops");        // Host header of each hop
    QTest::addColumn<QList<bool>>("withCookies"); // per hop

    // Names and values go exactly as given, characters like QStringLiteral("/") and
    // QStringLiteral("=") included.
    const QByteArray given("a=1; token=x/y=z; e=");
    // Both names are listed as cookie hosts here, so the second hop carries the given header too.
    // The cookie set by the first host stays behind even so, as the header is compared exactly.
    QTest::newRow("redirect between two store hosts")
        << QStringLiteral("/cross") << true << given
        << QStringList{QStringLiteral("{host}"), QStringLiteral("{other}")}
        << QList<bool>{true, true};
    QTest::newRow("redirect to an outside host")
        << QStringLiteral("/cross") << false << given
        << QStringList{QStringLiteral("{host}"), QStringLiteral("{other}")}
        << QList<bool>{true, false};
    QTest::newRow("redirect to another port of the store's host")
        << QStringLiteral("/to-port2") << true << given
        << QStringList{QStringLiteral("{host}"), QStringLiteral("{port2}")}
        << QList<bool>{true, false};
    // Leaving the store's hosts does not drop the cookies for good. The third hop is back on a
    // listed host and gets the header again.
    QTest::newRow("outside and back: each hop decides")
        << QStringLiteral("/out-and-back") << false << given
        << QStringList{QStringLiteral("{host}"), QStringLiteral("{other}"),
                       QStringLiteral("{host}")}
        << QList<bool>{true, false, true};
    // With nothing given, the store must see no Cookie header at all, which hasCookie tells apart
    // from an empty one.
    QTest::newRow("no cookies") << QStringLiteral("/cross") << true << QByteArray()
                                << QStringList{QStringLiteral("{host}"), QStringLiteral("{other}")}
                                << QList<bool>{false, false};
}

// hops and withCookies run in parallel, one entry per request the store should see. For "outside
// and back" that is /out-and-back with the cookies, /back without and /landing with them.
void TestHttpClient::cookieHeaderGoesOnlyToHopsOfItsHosts()
{
    QFETCH(QString, path);
    QFETCH(bool, otherIsAStoreHost);
    QFETCH(QByteArray, cookieHeader);
    QFETCH(QStringList, hops);
    QFETCH(QList<bool>, withCookies);
    // The first host sets a cookie of its own, which must not follow to the other host.
    setRoutes(R"({"/cross": {"redirect": "https://{other}/landing",
                             "set_cookies": ["mine=1; Path=/"]},
                  "/to-port2": {"redirect": "https://{port2}/landing"},
                  "/out-and-back": {"redirect": "https://{other}/back"},
                  "/back": {"redirect": "https://{host}/landing"},
                  "/landing": {"body": "end"}})");
    HttpRequest r = request(path, cookieHeader);
    if (otherIsAStoreHost)
        r.cookieHosts << FakeStore::otherHost();

    const HttpResponse response = HttpClient::get(r);

    QVERIFY2(response.ok, qPrintable(response.error));
    QCOMPARE(response.body, QByteArray("end"));
    const QVector<FakeStore::Request> seen = FakeStore::requests();
    // Checked before the loop, which uses the same index for three lists: a surplus request would
    // otherwise read past the end of hops.
    QCOMPARE(seen.size(), hops.size());
    for (int i = 0; i < seen.size(); ++i) {
        const QString host = QString(hops[i])
                                 .replace(QLatin1String("{host}"), FakeStore::host())
                                 .replace(QLatin1String("{other}"), FakeStore::otherHost())
                                 .replace(QLatin1String("{port2}"), FakeStore::otherPortHost());
        QCOMPARE(seen[i].host, host);
        QCOMPARE(seen[i].hasCookie, withCookies[i]);
        // Exact equality proves two things: the given text was not rewritten, and the "mine=1"
        // received on the way was not added to it.
        QCOMPARE(seen[i].cookie.toLatin1(), withCookies[i] ? cookieHeader : QByteArray());
    }
}

// The rows pin one rule. Cookies go over https to a listed host with its port, or to a host below
// the domain that all listed hosts share, on a port they use. That domain must be more than a
// top-level domain or another public suffix, and an address has no domain at all.
void TestHttpClient::cookieHostRule_data()
{
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");

    // The longest ending these six share is two labels, which makes it the domain whose subdomains
    // are allowed, at any depth.
    const QStringList store{
        QStringLiteral("passport.suning.com"), QStringLiteral("ssl.suning.com"),
        QStringLiteral("www.suning.com"),      QStringLiteral("order.suning.com"),
        QStringLiteral("try.suning.com"),      QStringLiteral("try.m.suning.com")};
    QTest::newRow("a store host") << store << QStringLiteral("https://try.suning.com/x") << true;
    QTest::newRow("a store host in capitals")
        << store << QStringLiteral("https://TRY.Suning.COM/x") << true;
    // 443 is the default for https, so naming it means the same address as leaving it out.
    QTest::newRow("a store host, port 443 named")
        << store << QStringLiteral("https://www.suning.com:443/") << true;
    QTest::newRow("a subdomain of the shared domain")
        << store << QStringLiteral("https://img.suning.com/") << true;
    QTest::newRow("a deeper subdomain")
        << store << QStringLiteral("https://a.b.suning.com/") << true;
    // The domain itself is neither listed nor below itself, so it gets nothing.
    QTest::newRow("the shared domain itself")
        << store << QStringLiteral("https://suning.com/") << false;
    QTest::newRow("a store host on another port")
        << store << QStringLiteral("https://try.suning.com:8443/") << false;
    QTest::newRow("a subdomain on another port")
        << store << QStringLiteral("https://img.suning.com:8443/") << false;
    QTest::newRow("plain http") << store << QStringLiteral("http://try.suning.com/") << false;
    // Comparing the ending as plain text would accept this name. The match has to begin at a dot.
    QTest::newRow("name ending in the domain's text")
        << store << QStringLiteral("https://evilsuning.com/") << false;
    QTest::newRow("the domain as a subdomain elsewhere")
        << store << QStringLiteral("https://suning.com.evil.example/") << false;
    // What stands before @ in the authority is a user name, so the host that would be contacted is
    // evil.example.
    QTest::newRow("a store host as user name")
        << store << QStringLiteral("https://try.suning.com@evil.example/") << false;
    QTest::newRow("a store host in the query")
        << store << QStringLiteral("https://evil.example/?try.suning.com") << false;
    // The hash ends the authority, so everything after it, the @ included, is a fragment and the
    // host is evil.example.
    QTest::newRow("a store host after a hash")
        << store << QStringLiteral("https://evil.example#@try.suning.com/") << false;
    QTest::newRow("a store host with a trailing dot")
        << store << QStringLiteral("https://try.suning.com./") << false;

    // The same address twice has itself as common ending. Treated like a name, it would then allow
    // 1.127.0.0.1 as a subdomain, which the third row here rules out.
    const QStringList local{QStringLiteral("127.0.0.1:8443"), QStringLiteral("127.0.0.1:8443")};
    QTest::newRow("an address with its port")
        << local << QStringLiteral("https://127.0.0.1:8443/") << true;
    QTest::newRow("an address without its port")
        << local << QStringLiteral("https://127.0.0.1/") << false;
    QTest::newRow("an address has no subdomains")
        << local << QStringLiteral("https://1.127.0.0.1:8443/") << false;

    const QStringList ported{QStringLiteral("a.shop.example:8443"),
                             QStringLiteral("b.shop.example:8443")};
    QTest::newRow("a subdomain on the store's port")
        << ported << QStringLiteral("https://c.shop.example:8443/") << true;
    // Without a port the address means 443, while both listed hosts use 8443. The shared domain
    // shop.example is not enough by itself.
    QTest::newRow("a subdomain on a port the store does not use")
        << ported << QStringLiteral("https://c.shop.example/") << false;

    // One label in common is a top-level domain, not the store's.
    const QStringList apart{QStringLiteral("a.one.example"), QStringLiteral("b.two.example")};
    QTest::newRow("one host of two apart")
        << apart << QStringLiteral("https://b.two.example/") << true;
    QTest::newRow("no domain shared")
        << apart << QStringLiteral("https://c.three.example/") << false;
    QTest::newRow("no hosts") << QStringList() << QStringLiteral("https://try.suning.com/")
                              << false;

    // A shared public suffix is shared with every other owner under it.
    const QStringList comCn{QStringLiteral("try.shop-a.com.cn"),
                            QStringLiteral("order.shop-b.com.cn")};
    QTest::newRow("shared com.cn: another owner")
        << comCn << QStringLiteral("https://evil.com.cn/") << false;
    QTest::newRow("shared com.cn: a store host")
        << comCn << QStringLiteral("https://order.shop-b.com.cn/") << true;
    // The two hosts share just com.cn, so there is no common domain and the listed names alone
    // count. That img.shop-a.com.cn lies below one store's own domain does not matter.
    QTest::newRow("shared com.cn: below a store's domain")
        << comCn << QStringLiteral("https://img.shop-a.com.cn/") << false;
    const QStringList coUk{QStringLiteral("www.shop-a.co.uk"), QStringLiteral("pay.shop-b.co.uk")};
    QTest::newRow("shared co.uk: another owner")
        << coUk << QStringLiteral("https://evil.co.uk/") << false;
    const QStringList githubIo{QStringLiteral("alice.github.io"), QStringLiteral("bob.github.io")};
    QTest::newRow("shared private suffix github.io")
        << githubIo << QStringLiteral("https://mallory.github.io/") << false;
    // github.io is the suffix, and shop.github.io is one label more, so these two hosts do share a
    // domain of their own. The pair before shares nothing beyond the suffix.
    const QStringList oneSite{QStringLiteral("a.shop.github.io"),
                              QStringLiteral("b.shop.github.io")};
    QTest::newRow("one site under a private suffix")
        << oneSite << QStringLiteral("https://c.shop.github.io/") << true;
    // The wildcard makes any single label under ck a suffix, so x.ck, although it has two labels,
    // is as public as com.cn.
    QTest::newRow("suffix of a top-level domain with a wildcard rule")
        << QStringList{QStringLiteral("a.x.ck"), QStringLiteral("b.x.ck")}
        << QStringLiteral("https://evil.x.ck/") << false;
}

// Asks the rule directly and sends nothing, so the hosts in the rows need not exist.
void TestHttpClient::cookieHostRule()
{
    QFETCH(QStringList, hosts);
    QFETCH(QString, url);
    QFETCH(bool, allowed);

    QCOMPARE(HttpClient::cookiesMayGoTo(url, hosts), allowed);
}

void TestHttpClient::cookieSetInTheChainGoesOnlyWithItsLaterHops_data()
{
    QTest::addColumn<QByteArray>("cookieHeader");

    QTest::newRow("besides given cookies") << QByteArray("a=1");
    QTest::newRow("without given cookies") << QByteArray();
}

// Sends two calls: /setter, which sets a cookie and redirects to /landing, and then /landing by
// itself. With "a=1" given, the three requests carry a=1, then a=1 and fresh=1, then a=1 again.
// With nothing given they carry none, fresh=1 and none.
void TestHttpClient::cookieSetInTheChainGoesOnlyWithItsLaterHops()
{
    QFETCH(QByteArray, cookieHeader);
    setRoutes(R"({"/setter": {"redirect": "/landing", "set_cookies": ["fresh=1; Path=/"]},
                  "/landing": {"body": "end"}})");

    QVERIFY(HttpClient::get(request(QStringLiteral("/setter"), cookieHeader)).ok);
    QVERIFY(HttpClient::get(request(QStringLiteral("/landing"), cookieHeader)).ok);

    const QVector<FakeStore::Request> seen = FakeStore::requests();
    // Besides the sequence, this makes sure that there are three entries before seen[0] to seen[2]
    // are read.
    QCOMPARE(paths(seen), QStringList({QStringLiteral("/setter"), QStringLiteral("/landing"),
                                       QStringLiteral("/landing")}));
    QCOMPARE(seen[0].cookie.toLatin1(), cookieHeader);

    // The position of the received cookie among the given ones is left open, so this hop is
    // compared as a set.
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
    QTest::newRow("GBK") << QStringLiteral("/gbk") << QByteArray("gbk") << freeTrial;
    // U+20000 exists in GB18030 only, as four bytes.
    QTest::newRow("GB18030 in quotes") << QStringLiteral("/gb18030") << QByteArray("gb18030")
                                       << QString::fromUcs4(U"\U00020000免费");
    // The route spells the parameter "Charset" and puts it after q=1 without a space, so both the
    // letter case and the place of the parameter must not matter.
    QTest::newRow("gb2312, charset after another parameter")
        << QStringLiteral("/gb2312") << QByteArray("gb2312") << QStringLiteral("免费");
    QTest::newRow("UTF-8 declared") << QStringLiteral("/utf8") << QByteArray("utf-8") << freeTrial;
    // Without a declared charset the reported name is empty and the text is read as UTF-8. An
    // unknown charset is read the same way, but its name is still reported.
    QTest::newRow("no charset") << QStringLiteral("/plain") << QByteArray() << freeTrial;
    QTest::newRow("no Content-Type") << QStringLiteral("/bare") << QByteArray() << freeTrial;
    QTest::newRow("unknown charset")
        << QStringLiteral("/unknown") << QByteArray("x-no-such-set") << freeTrial;
    // Only the final response counts, not the redirect's own Content-Type.
    QTest::newRow("charset of the final response")
        << QStringLiteral("/to-gbk") << QByteArray("gbk") << freeTrial;
}

// charset is expected in lower case and without quotes, so a header with GBK gives "gbk" and one
// with \"GB18030\" gives "gb18030". The name must come from the last hop: /to-gbk declares utf-8
// for itself, yet its row expects gbk.
void TestHttpClient::bodyIsDecodedByTheDeclaredCharset()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, charset);
    QFETCH(QString, text);
    // The bytes are written out here rather than made with QTextCodec, so the
    // test does not share the decoder it checks.
    FakeStore::writeFile(QStringLiteral("gbk.bin"), QByteArray::fromHex("c3e2b7d1cad4d3c3"));
    // Eight bytes for three characters: four for the one outside GBK, then two for each of the
    // other two.
    FakeStore::writeFile(QStringLiteral("gb18030.bin"), QByteArray::fromHex("95328236c3e2b7d1"));
    FakeStore::writeFile(QStringLiteral("gb2312.bin"), QByteArray::fromHex("c3e2b7d1"));
    FakeStore::writeFile(QStringLiteral("utf8.bin"), QStringLiteral("免费试用").toUtf8());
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

// A row's reached lists the paths that the store may have seen by the time the call failed. Empty
// means that the failure came before any request went out.
void TestHttpClient::refusedRequestsFail_data()
{
    // {origin} and {host} are the fake store, {plain} a listener without TLS.
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<QByteArray>("cookieHeader");
    QTest::addColumn<QStringList>("reached");
    // The reason starts so; the rare ones go on with libcurl's own text.
    QTest::addColumn<QString>("reason");
    // Ended by the call's own limits rather than by the network or the server.
    QTest::addColumn<bool>("overLimit");

    // The certificate is refused during the TLS handshake, before there is an HTTP request for the
    // store to log.
    QTest::newRow("certificate of an unknown CA")
        << QStringLiteral("{origin}/plain") << false << QByteArray() << QStringList()
        << QStringLiteral("证书不受信任") << false;
    QTest::newRow("plain http address")
        << QStringLiteral("http://{plain}/plain") << true << QByteArray() << QStringList()
        << QStringLiteral("不支持的地址（") << false;
    // The first hop is fine and reaches the store; it is the redirect's target that is refused, so
    // one path is logged.
    QTest::newRow("redirect to plain http")
        << QStringLiteral("{origin}/to-http") << true << QByteArray()
        << QStringList{QStringLiteral("/to-http")} << QStringLiteral("不支持的地址（") << false;
    // Eleven requests are the first one plus ten followed redirects. The eleventh answer asks for
    // one more, and that ends the call as over a limit.
    QTest::newRow("endless redirects")
        << QStringLiteral("{origin}/loop") << true << QByteArray()
        << QStringList(QVector<QString>(11, QStringLiteral("/loop")).toList())
        << QStringLiteral("重定向次数过多") << true;
    QTest::newRow("nothing listening")
        << QStringLiteral("https://127.0.0.1:1/plain") << true << QByteArray() << QStringList()
        << QStringLiteral("无法连接") << false;
    // The carriage return and line feed would end the Cookie line and make the rest a header of
    // its own. The call has to fail before sending, not drop the bad part.
    QTest::newRow("cookie that would start a header line")
        << QStringLiteral("{origin}/plain") << true << QByteArray("a=1\r\nX-Injected: 1")
        << QStringList() << QStringLiteral("Cookie 中含有不能放进请求头的字符") << false;
    // libcurl refuses the larger one outright and fails on the smaller one; neither
    // may go out as a request without cookies.
    QTest::newRow("cookie header just too long to send")
        << QStringLiteral("{origin}/plain") << true
        << QByteArray("a=") + QByteArray(HttpClient::maxCookieHeaderBytes - 1, 'v') << QStringList()
        << QStringLiteral("Cookie 过长（%1 字节").arg(HttpClient::maxCookieHeaderBytes + 1)
        << false;
    // The text is "a=" and 10485760 bytes more. Only the beginning of the message is pinned here,
    // while the row before also fixes the count: 2 bytes plus the maximum less 1 is the maximum
    // plus 1.
    QTest::newRow("10 MB cookie header")
        << QStringLiteral("{origin}/plain") << true
        << QByteArray("a=") + QByteArray(10 * 1024 * 1024, 'v') << QStringList()
        << QStringLiteral("Cookie 过长（") << false;
}

void TestHttpClient::refusedRequestsFail()
{
    QFETCH(QString, url);
    QFETCH(bool, trustTestCa);
    QFETCH(QByteArray, cookieHeader);
    QFETCH(QStringList, reached);
    QFETCH(QString, reason);
    QFETCH(bool, overLimit);
    // Anything that connects here went out without TLS.
    QTcpServer plain;
    // Connections are never accepted by the test, but they would still queue at this listener, so
    // the last check can see whether one was made.
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    const QByteArray plainHost = "127.0.0.1:" + QByteArray::number(plain.serverPort());
    setRoutes(R"({"/plain": {"body": "hello"},
                  "/to-http": {"redirect": "http://{plain}/plain"},
                  "/loop": {"redirect": "/loop"}})",
              plainHost);

    // The path is left empty because the whole address is replaced next, some rows having other
    // hosts or no https.
    HttpRequest r = request(QString(), cookieHeader);
    r.url = QString(url)
                .replace(QLatin1String("{origin}"), FakeStore::origin())
                .replace(QLatin1String("{plain}"), QString::fromLatin1(plainHost));
    r.limits.timeoutMs = 5000;
    // An empty caFile leaves the store's test CA unknown to the client, so its certificate must be
    // refused.
    if (!trustTestCa)
        r.caFile.clear();
    const HttpResponse response = HttpClient::get(r);

    QVERIFY(!response.ok);
    QVERIFY2(response.error.startsWith(reason), qPrintable(response.error));
    QCOMPARE(response.overLimit, overLimit);
    // When no answer came, failure() repeats error, so a caller can rely on failure() for both
    // kinds of trouble.
    QCOMPARE(response.failure(), response.error);
    QVERIFY(response.body.isEmpty());
    QCOMPARE(paths(FakeStore::requests()), reached);
    // A wait of 0 ms does not hold the test up: it just tells whether a connection is already
    // queued.
    QVERIFY(!plain.waitForNewConnection(0));
}

void TestHttpClient::bodyIsCappedByItsLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");

    // A body without end would otherwise take all memory within seconds.
    QTest::newRow("endless body") << QStringLiteral("/endless") << false;
    QTest::newRow("endless body after a redirect") << QStringLiteral("/to-endless") << false;
    // The store can announce this length in advance, so the call may end on the announcement or on
    // the byte too many. Either way the outcome is the same message and an empty body.
    QTest::newRow("declared length above the limit") << QStringLiteral("/above") << false;
    QTest::newRow("body right at the limit") << QStringLiteral("/at") << true;
    // The limit is on the decoded bytes: a few KB that unpack to 64 MB end at it.
    QTest::newRow("compression bomb") << QStringLiteral("/bomb") << false;
    QTest::newRow("compressed body right at the limit") << QStringLiteral("/at-gzip") << true;
}

// The limit is inclusive: 1048576 bytes pass and 1048577 fail. The bomb is 16 characters repeated
// 4194304 times, 67108864 bytes or 64 MB once unpacked, though very little crosses the wire.
void TestHttpClient::bodyIsCappedByItsLimit()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    constexpr int limit = 1024 * 1024;
    FakeStore::writeFile(QStringLiteral("at.bin"), QByteArray(limit, 'a'));
    FakeStore::writeFile(QStringLiteral("above.bin"), QByteArray(limit + 1, 'a'));
    setRoutes(R"({"/endless": {"endless": true},
                  "/to-endless": {"redirect": "/endless"},
                  "/above": {"body_file": "above.bin"},
                  "/at": {"body_file": "at.bin"},
                  "/at-gzip": {"body_file": "at.bin", "gzip": true,
                               "headers": {"Content-Encoding": "gzip"}},
                  "/bomb": {"body": "0000000000000000", "repeat": 4194304, "gzip": true,
                            "headers": {"Content-Encoding": "gzip"}}})");
    HttpRequest r = request(path);
    r.limits.maxBodyBytes = limit;
    // High enough that the size limit ends the endless body first. A call ended by time would give
    // another message and fail the comparison.
    r.limits.timeoutMs = 60000;

    const HttpResponse response = HttpClient::get(r);

    QCOMPARE(response.ok, ok);
    if (ok) {
        QCOMPARE(response.body, QByteArray(limit, 'a'));
    } else {
        QCOMPARE(response.error, QStringLiteral("内容过大（超过 1 MB）"));
        QVERIFY(response.overLimit);
        // Nothing of the megabyte already read is handed out, so a caller cannot take a cut-off
        // body for a whole one.
        QVERIFY(response.body.isEmpty());
    }
}

void TestHttpClient::undecodableBodyFails_data()
{
    QTest::addColumn<QJsonObject>("route");

    // Packing the body and declaring it packed are two separate settings of a route, which lets
    // the last row declare gzip and send plain text.
    const QJsonObject gzipped{
        {QStringLiteral("gzip"), true},
        {QStringLiteral("headers"),
         QJsonObject{{QStringLiteral("Content-Encoding"), QStringLiteral("gzip")}}}};
    QJsonObject garbage = gzipped;
    garbage[QStringLiteral("body")] = QStringLiteral("[]");
    garbage[QStringLiteral("after_gzip")] = QStringLiteral("trailing garbage");
    QTest::newRow("gzip with trailing garbage") << garbage;
    // Here 200000 bytes unpack without trouble before the garbage is met. The body must be empty
    // all the same, not hold the part that was good.
    QJsonObject large = garbage;
    large[QStringLiteral("body")] = QString(200000, QLatin1Char('a'));
    QTest::newRow("garbage after a large gzip body") << large;
    QJsonObject notGzip = FakeStore::answer(QStringLiteral("plain text, not gzip"));
    notGzip[QStringLiteral("headers")] = gzipped[QStringLiteral("headers")];
    QTest::newRow("declared gzip, sent plain") << notGzip;
}

// The three kinds of damage share one message, and a complete gzip part followed by garbage counts
// as damaged too.
void TestHttpClient::undecodableBodyFails()
{
    QFETCH(QJsonObject, route);
    FakeStore::setRoutes(QJsonObject{{QStringLiteral("/packed"), route}});

    const HttpResponse response = HttpClient::get(request(QStringLiteral("/packed")));

    QVERIFY(!response.ok);
    QCOMPARE(response.error, QStringLiteral("内容无法解压（压缩数据有误）"));
    QVERIFY(response.body.isEmpty());
}

void TestHttpClient::idleLimitServesASteadyTrickle_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("ok");

    // Five pieces: the whole answer takes longer than the idle limit.
    QTest::newRow("pauses below the limit") << 400 << true;
    QTest::newRow("a pause above the limit") << 1600 << false;
}

// 50 bytes in pieces of 10 make five pieces. With 400 ms pauses the four gaps alone take 1600 ms,
// more than the idle limit of 1000 ms, yet no single gap reaches it. With 1600 ms the first gap
// already does.
void TestHttpClient::idleLimitServesASteadyTrickle()
{
    QFETCH(int, pauseMs);
    QFETCH(bool, ok);
    const QByteArray body(50, 't');
    FakeStore::setRoutes(
        QJsonObject{{QStringLiteral("/trickle"),
                     QJsonObject{{QStringLiteral("body"), QString::fromLatin1(body)},
                                 {QStringLiteral("trickle_ms"), pauseMs},
                                 {QStringLiteral("trickle_bytes"), 10}}}});
    HttpRequest r = request(QStringLiteral("/trickle"));
    // Far above the length of either row, so that the idle limit alone can end the call.
    r.limits.timeoutMs = 60000;
    r.limits.connectTimeoutMs = 1000;
    r.limits.idleTimeoutMs = 1000;

    const HttpResponse response = HttpClient::get(r);

    QCOMPARE(response.ok, ok);
    if (ok)
        QCOMPARE(response.body, body);
    else
        QCOMPARE(response.error, QStringLiteral("超时（1 秒未收到数据）"));
}

// The delay is about eleven days, so for the test the store never answers. The message is the bare
// one for the whole-call limit, without the seconds that the idle limit adds.
void TestHttpClient::silentServerTimesOut()
{
    setRoutes(R"({"/silent": {"delay_ms": 1000000000}})");
    HttpRequest r = request(QStringLiteral("/silent"));
    r.limits.timeoutMs = 1500;

    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = HttpClient::get(r);
    const qint64 took = clock.elapsed();

    QVERIFY(!response.ok);
    QCOMPARE(response.error, QStringLiteral("超时"));
    // The lower bound shows that the call did wait, with some slack under the 1500 ms for timers;
    // the upper one leaves room for a slow machine.
    QVERIFY2(took >= 1000 && took < 15000, qPrintable(QString::number(took)));
}

void TestHttpClient::abortFromAnotherThreadEndsTheRequest()
{
    setRoutes(R"({"/silent": {"delay_ms": 1000000000}})");
    std::atomic_bool abort{false};
    HttpRequest r = request(QStringLiteral("/silent"));
    r.limits.timeoutMs = 120000;
    r.abort = &abort;

    // Pulls the flag once the store has the request, so the abort meets a
    // transfer under way.
    std::thread stopper([&abort] {
        // Looks for the request up to 200 times, 50 ms apart, so about 10 s. Should it never
        // arrive, the flag is set anyway and the call still ends; the check of the logged paths
        // then reports it.
        for (int i = 0; i < 200 && FakeStore::requests().isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        abort = true;
    });
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = HttpClient::get(r);
    const qint64 took = clock.elapsed();
    // Joined before the checks: a failing QVERIFY returns from the function, and destroying a
    // thread that can still be joined ends the program. The join also keeps the flag alive for as
    // long as the thread uses it.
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
    // The flag can be const because the request merely points to it for reading. It has to outlive
    // the call.
    const std::atomic_bool abort{true};
    HttpRequest r = request(QStringLiteral("/plain"));
    r.abort = &abort;

    const HttpResponse response = HttpClient::get(r);

    QVERIFY(!response.ok);
    QVERIFY(!response.error.isEmpty());
    QVERIFY(FakeStore::requests().isEmpty());
}

void TestHttpClient::hangingNameLookUpGivesWay_data()
{
    QTest::addColumn<bool>("byAbort");

    QTest::newRow("abort flag") << true;
    QTest::newRow("time limit") << false;
}

// Runs in two processes. The outer one has no variable set: it writes a resolver file and starts
// this program under unshare for the current row alone. The inner one finds the variable, sets up
// the silent name server and does the real check. The outer one then judges the inner one by its
// output.
void TestHttpClient::hangingNameLookUpGivesWay()
{
    QFETCH(bool, byAbort);
    const QByteArray resolvConf = qgetenv(lookUpNamespaceVariable);
    if (resolvConf.isEmpty()) {
        // Here: run this row again in a network and mount namespace of its own.
        QProcess probe;
        // A trial run with a command that does nothing tells a missing permission, which skips the
        // row, from a real failure of the test inside the namespaces.
        probe.start(QStringLiteral("unshare"),
                    {QStringLiteral("-m"), QStringLiteral("-n"), QStringLiteral("true")});
        QVERIFY2(probe.waitForFinished(10000), "unshare (util-linux) did not run");
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            const QByteArray why = probe.readAllStandardError().trimmed();
            QSKIP(qPrintable(QStringLiteral("unshare -m -n is not permitted here (it needs "
                                            "root): %1")
                                 .arg(QString::fromLocal8Bit(why))));
        }

        // The directory is deleted when this function returns, so it lasts until the child, which
        // reads the file, has finished.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile conf(dir.filePath(QStringLiteral("resolv.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // Unanswered, one query waits 30 s: far longer than any limit below.
        conf.write("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
        // Closing writes the buffered text out, which must happen before the child mounts the
        // file.
        conf.close();

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(lookUpNamespaceVariable), conf.fileName());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The arguments go to the program without a shell, so the space in a row name such as
        // "abort flag" needs no quoting. The part after the colon selects the row.
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-m"), QStringLiteral("-n"), QStringLiteral("--"),
                     QCoreApplication::applicationFilePath(),
                     QStringLiteral("hangingNameLookUpGivesWay:%1")
                         .arg(QString::fromLatin1(QTest::currentDataTag()))});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        // An exit code of 0 is not enough, as a skipped test ends with it too. The PASS line shows
        // that the row really ran.
        QVERIFY2(child.exitCode() == 0 &&
                     output.contains("PASS   : TestHttpClient::hangingNameLookUpGivesWay("),
                 output.constData());
        return;
    }

    // In the namespaces: the store's name goes to a server that never answers.
    QString error;
    // The order matters: the loopback must be up to carry queries, the server must hold the port,
    // and the new resolver file must be in place, all before the first look-up.
    QVERIFY2(bringLoopbackUp(&error), qPrintable(error));
    const int server = silentNameServer(&error);
    QVERIFY2(server >= 0, qPrintable(error));
    // The bind mount lies over the real file in this process's mount namespace only, so the
    // system's own /etc/resolv.conf stays as it is.
    QVERIFY2(::mount(resolvConf.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0,
             std::strerror(errno));

    std::atomic_bool abort{false};
    HttpRequest r;
    r.url = QStringLiteral("https://store.varnick.test/plain");
    r.caFile = caFile;
    // Each row leaves one way out in reach. With the flag, the time limit is two minutes and
    // cannot be what ends the call; without it, 2000 ms is.
    r.limits.timeoutMs = byAbort ? 120000 : 2000;
    r.abort = &abort;
    // The thread is started in both rows and returns at once when it has nothing to do, so the
    // join below needs no condition.
    std::thread stopper([&abort, byAbort] {
        if (!byAbort)
            return;
        // Gives the call time to get into the look-up, so that the flag meets a resolver already
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        abort = true;
    });
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = HttpClient::get(r);
    const qint64 took = clock.elapsed();
    stopper.join();
    ::close(server);

    QVERIFY(!response.ok);
    // An abort and a time limit are told apart by their text and by overLimit, which is set for
    // the limit alone.
    QCOMPARE(response.error, byAbort ? NetText::cancelled() : NetText::timedOut());
    QCOMPARE(response.overLimit, !byAbort);
    // Not held until the look-up gives up (30 s).
    QVERIFY2(took < 10000, qPrintable(QString::number(took)));
}

void TestHttpClient::keptConnectionServesLaterCalls_data()
{
    QTest::addColumn<bool>("otherThread");
    QTest::addColumn<bool>("storeHangsUp");

    QTest::newRow("same thread") << false << false;
    QTest::newRow("first call on another thread") << true << false;
    // The store drops each connection after its answer: the next call does
    // not fail on the dead one, it makes a new one.
    QTest::newRow("store hangs up after each answer") << false << true;
}

// Connections are counted from after the first call. The second and third calls then add none if
// the kept one serves them, and two if the store closes after each answer.
void TestHttpClient::keptConnectionServesLaterCalls()
{
    QFETCH(bool, otherThread);
    QFETCH(bool, storeHangsUp);
    setRoutes(storeHangsUp ? R"({"/plain": {"body": "hello", "close": true}})"
                           : R"({"/plain": {"body": "hello"}})");

    HttpResponse first;
    if (otherThread) {
        // The worker has ended before the second call starts, so the connection must outlive the
        // thread that opened it and be usable from another one.
        std::thread worker([&] { first = HttpClient::get(request(QStringLiteral("/plain"))); });
        worker.join();
    } else {
        first = HttpClient::get(request(QStringLiteral("/plain")));
    }
    // The first call may find a connection that earlier calls left open.
    const int before = FakeStore::connections();
    const HttpResponse second = HttpClient::get(request(QStringLiteral("/plain")));
    const HttpResponse third = HttpClient::get(request(QStringLiteral("/plain")));

    for (const HttpResponse *response :
         std::initializer_list<const HttpResponse *>{&first, &second, &third}) {
        QVERIFY2(response->ok, qPrintable(response->error));
        QCOMPARE(response->body, QByteArray("hello"));
    }
    QCOMPARE(FakeStore::requests().size(), 3);
    QCOMPARE(FakeStore::connections() - before, storeHangsUp ? 2 : 0);
}

void TestHttpClient::changedCertificateIsVerifiedAgain()
{
    // A certificate that the test CA never signed, standing for itself.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cert = dir.filePath(QStringLiteral("other.pem"));
    const QString key = dir.filePath(QStringLiteral("other.key"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    QVERIFY(openssl.waitForFinished(30000));
    QVERIFY2(openssl.exitCode() == 0, openssl.readAll().constData());
    const QString testCaDir = QFileInfo(caFile).absolutePath();
    // A route with "certificate" makes the store change to that pair of certificate and key. Thus
    // /restart brings in the new one and /restore puts the test CA's back.
    QJsonObject routes{{QStringLiteral("/plain"), FakeStore::page(QStringLiteral("hello"))},
                       {QStringLiteral("/restart"),
                        QJsonObject{{QStringLiteral("body"), QStringLiteral("bye")},
                                    {QStringLiteral("certificate"), QJsonArray{cert, key}}}},
                       {QStringLiteral("/restore"),
                        QJsonObject{{QStringLiteral("body"), QStringLiteral("back")},
                                    {QStringLiteral("certificate"),
                                     QJsonArray{testCaDir + QStringLiteral("/server.pem"),
                                                testCaDir + QStringLiteral("/server.key")}}}}};
    FakeStore::setRoutes(routes);

    // A kept connection and a TLS session to resume are there when the store
    // comes back with the other certificate.
    QVERIFY(HttpClient::get(request(QStringLiteral("/plain"))).ok);
    // The calls must come in this order: the first leaves something to reuse, this one changes the
    // certificate behind it, and the next is the one under test.
    QVERIFY(HttpClient::get(request(QStringLiteral("/restart"))).ok);
    const HttpResponse changed = HttpClient::get(request(QStringLiteral("/plain")));

    // Back to the test CA's certificate for the tests after this one.
    HttpRequest restore = request(QStringLiteral("/restore"));
    // The store now shows the self-signed certificate, so that certificate itself serves as the CA
    // file, the only way to reach /restore.
    restore.caFile = cert;
    const HttpResponse restored = HttpClient::get(restore);
    QVERIFY2(restored.ok, qPrintable(restored.error));

    // Checked after the restore on purpose: a failure here returns at once and would leave the
    // wrong certificate to the tests that follow.
    QVERIFY(!changed.ok);
    QCOMPARE(changed.error, NetText::certificateNotTrusted());
    // /plain is there once, from before the change. The refused call must not have reached the
    // store, not even over an old connection.
    QCOMPARE(paths(FakeStore::requests()),
             QStringList({QStringLiteral("/plain"), QStringLiteral("/restart"),
                          QStringLiteral("/restore")}));
    QVERIFY(HttpClient::get(request(QStringLiteral("/plain"))).ok);
}

// Four calls start together and each ends differently: a time limit of 1500 ms, a plain answer, a
// body of 1000 bytes against a limit of 100, and a redirect to the other host name. None may
// affect the others.
void TestHttpClient::callsAtOnceEndEachOnItsOwn()
{
    setRoutes(R"({"/silent": {"delay_ms": 1000000000},
                  "/a": {"body": "a"},
                  "/big": {"body": "x", "repeat": 1000},
                  "/away": {"redirect": "https://{other}/b"},
                  "/b": {"body": "b"}})");
    QVector<HttpRequest> requests{
        request(QStringLiteral("/silent"), "sid=1"), request(QStringLiteral("/a"), "sid=1"),
        request(QStringLiteral("/big"), "sid=1"), request(QStringLiteral("/away"), "sid=1")};
    requests[0].limits.timeoutMs = 1500;
    requests[2].limits.maxBodyBytes = 100;

    QVector<int> order;
    // Sized beforehand, as the callback stores by index while the order of arrival is kept apart
    // in order.
    QVector<HttpResponse> responses(requests.size());
    HttpClient::getAll(requests, [&](int index, HttpResponse response) {
        order.append(index);
        responses[index] = std::move(response);
    });

    // The silent call, first in line, holds none of the others up.
    QCOMPARE(order.size(), 4);
    QCOMPARE(order.last(), 0);
    QCOMPARE(responses[0].error, NetText::timedOut());
    QCOMPARE(responses[1].body, QByteArray("a"));
    QCOMPARE(responses[2].error, NetText::tooLarge(100));
    QCOMPARE(responses[3].body, QByteArray("b"));
    // Each hop of each call decides on its own cookies.
    const QVector<FakeStore::Request> seen = FakeStore::requests();
    // Four first requests and the one hop to /b make five. That hop goes to a host outside
    // cookieHosts, so it is the one without the cookie.
    QCOMPARE(seen.size(), 5);
    for (const FakeStore::Request &r : seen)
        QCOMPARE(r.hasCookie, r.path != QStringLiteral("/b"));
}

void TestHttpClient::abortEndsEveryCallInFlight()
{
    setRoutes(R"({"/silent": {"delay_ms": 1000000000}})");
    std::atomic_bool abort{false};
    QVector<HttpRequest> requests;
    for (int i = 0; i < 4; ++i) {
        requests.append(request(QStringLiteral("/silent")));
        requests.last().limits.timeoutMs = 120000;
        requests.last().abort = &abort;
    }
    std::thread stopper([&abort] {
        // Waits until all four requests are at the store, at most 400 times 50 ms or 20 s, so that
        // the flag meets every call under way. The later bound of 30 s leaves room for this wait.
        for (int i = 0; i < 400 && FakeStore::requests().size() < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        abort = true;
    });
    QElapsedTimer clock;
    clock.start();
    QStringList errors;
    HttpClient::getAll(requests, [&errors](int, HttpResponse response) {
        // A failure here leaves the callback and not the test. Its error is then missing from the
        // list, so the comparison below fails as well.
        QVERIFY(!response.ok);
        errors << response.error;
    });
    const qint64 took = clock.elapsed();
    stopper.join();

    QCOMPARE(FakeStore::requests().size(), 4);
    QCOMPARE(errors, QStringList({NetText::cancelled(), NetText::cancelled(), NetText::cancelled(),
                                  NetText::cancelled()}));
    QVERIFY2(took < 30000, qPrintable(QString::number(took)));
}

void TestHttpClient::http2CarriesCallsAtOnceOnOneConnection()
{
    // nghttpd (nghttp2-server) speaks HTTP/2 only and serves files; with -v it
    // tags every line of a connection with that connection's id.
    QTemporaryDir docs;
    QVERIFY(docs.isValid());
    const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d")};
    for (const QString &name : names) {
        QFile file(docs.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A different letter per file, 1000 times, so answers mixed up between streams of the
        // shared connection would show in the bodies.
        file.write(name.toLatin1().repeated(1000));
    }
    // nghttpd has to be told a port. Listening on port 0 lets the system pick a free one, which is
    // noted and released for the server.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString testCaDir = QFileInfo(caFile).absolutePath();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral("nghttpd"),
                 {QStringLiteral("-v"), QStringLiteral("-d"), docs.path(), QStringLiteral("-a"),
                  QStringLiteral("127.0.0.1"), QString::number(port),
                  testCaDir + QStringLiteral("/server.key"),
                  testCaDir + QStringLiteral("/server.pem")});
    QVERIFY2(server.waitForStarted(10000),
             "nghttpd did not start (scripts/install-deps.sh test installs nghttp2-server)");
    bool listening = false;
    // A started process is not yet a listening one. Each try uses a new socket and waits up to 100
    // ms, with 50 ms between tries.
    for (int i = 0; i < 100 && !listening; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        listening = socket.waitForConnected(100);
        if (!listening)
            QTest::qWait(50);
    }
    QVERIFY2(listening, server.readAll().constData());

    QVector<HttpRequest> requests;
    for (const QString &name : names) {
        requests.append(request(QString()));
        requests.last().url = QStringLiteral("https://127.0.0.1:%1/%2").arg(port).arg(name);
    }
    QVector<HttpResponse> responses(requests.size());
    HttpClient::getAll(requests, [&responses](int index, HttpResponse response) {
        responses[index] = std::move(response);
    });
    // Sent after the four have ended, so it also shows that the connection is kept and not just
    // shared while calls run.
    const HttpResponse later = HttpClient::get(requests.first());
    // The server is stopped before its output is read, so the log is complete when the connections
    // are counted.
    server.terminate();
    QVERIFY(server.waitForFinished(10000));

    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(responses[i].ok, qPrintable(responses[i].error));
        QCOMPARE(responses[i].body, names[i].toLatin1().repeated(1000));
    }
    QCOMPARE(later.body, QByteArray("a").repeated(1000));
    // The connections that carried a request (the probe above carried none).
    QSet<QByteArray> connections;
    for (const QByteArray &line : server.readAll().split('\n')) {
        // A line such as "[id=2] ... :path: /a" is cut before the bracket to "[id=2". The set then
        // holds one entry per connection that carried a request, and five requests must leave one.
        if (line.startsWith("[id=") && line.contains(":path: /"))
            connections.insert(line.left(line.indexOf(']')));
    }
    QCOMPARE(connections.size(), 1);
}

void TestHttpClient::deadLinkCostsOneWaitNotOnePerClick_data()
{
    QTest::addColumn<bool>("http2");

    // A fetch leaves four connections kept over HTTP/1.1, one over HTTP/2.
    QTest::newRow("HTTP/1.1") << false;
    QTest::newRow("HTTP/2") << true;
}

// The relay sits between client and store, so it can fall silent on open connections while it
// still passes new ones. A fetch fills the client's kept connections, then single clicks follow,
// one after the other.
void TestHttpClient::deadLinkCostsOneWaitNotOnePerClick()
{
    QFETCH(bool, http2);
    const EitherStore store(
        http2, QJsonObject{{QStringLiteral("/kept"), FakeStore::page(QStringLiteral("kept"))}});
    QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));
    Relay relay(store.port());
    QVERIFY2(relay.problem().isEmpty(), qPrintable(relay.problem()));
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(relay.port());
    QCOMPARE(outcomes(fetch(origin, QStringLiteral("/kept"))), times(4, QStringLiteral("kept")));

    // The link dies under the kept connections; new ones still work.
    QVERIFY(relay.silence() >= 1);
    QStringList clicks;
    // Five clicks, one more than the four connections kept over HTTP/1.1. If a timeout gave up
    // just the connection it hit, the second, third and fourth click would each run into another
    // dead one.
    for (int i = 0; i < 5; ++i) {
        const HttpResponse response = HttpClient::get(click(origin, QStringLiteral("/kept")));
        clicks << (response.ok ? QString::fromUtf8(response.body) : response.error);
    }

    // The first click waits out its limit and says so as before; the others,
    // and a fetch after them, go out on new connections.
    QCOMPARE(clicks,
             QStringList({NetText::timedOut(), QStringLiteral("kept"), QStringLiteral("kept"),
                          QStringLiteral("kept"), QStringLiteral("kept")}));
    QCOMPARE(outcomes(fetch(origin, QStringLiteral("/kept"))), times(4, QStringLiteral("kept")));
}

void TestHttpClient::requestsOnADeadLinkAreSentAgain_data()
{
    QTest::addColumn<bool>("http2");

    QTest::newRow("HTTP/1.1") << false;
    QTest::newRow("HTTP/2") << true;
}

// Unlike a click, a fetch has an idle limit far below its whole-call limit, so the silence can be
// noticed and the request sent once more. The caller sees four normal answers.
void TestHttpClient::requestsOnADeadLinkAreSentAgain()
{
    QFETCH(bool, http2);
    const EitherStore store(
        http2, QJsonObject{{QStringLiteral("/kept"), FakeStore::page(QStringLiteral("kept"))}});
    QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));
    Relay relay(store.port());
    QVERIFY2(relay.problem().isEmpty(), qPrintable(relay.problem()));
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(relay.port());
    QCOMPARE(outcomes(fetch(origin, QStringLiteral("/kept"))), times(4, QStringLiteral("kept")));
    // Taken before the silence, so that a higher count later shows that new connections were
    // opened.
    const int kept = relay.connections();

    QVERIFY(relay.silence() >= 1);
    // Nothing comes back within the idle limit on the dead connections: each
    // request goes once more on a new one, within its whole-call limit.
    QCOMPARE(outcomes(fetch(origin, QStringLiteral("/kept"))), times(4, QStringLiteral("kept")));
    QVERIFY(relay.connections() > kept);
    // Four from the first fetch and four from the second. The tries on the silenced connections
    // ended at the relay and never reached the store, so they do not count.
    QCOMPARE(store.paths().count(QStringLiteral("/kept")), 8);
}

void TestHttpClient::quietConnectionsAreNotTrusted()
{
    // Both protocols at once, to wait the quiet time once.
    const QJsonObject routes{{QStringLiteral("/kept"), FakeStore::page(QStringLiteral("kept"))}};
    // One store per protocol: the HTTP/1.1 object uses the shared store, so a second one of that
    // kind would not be separate.
    const EitherStore http1(false, routes);
    const EitherStore http2(true, routes);
    QVERIFY2(http2.problem().isEmpty(), qPrintable(http2.problem()));
    Relay relay1(http1.port());
    Relay relay2(http2.port());
    QVERIFY2(relay1.problem().isEmpty(), qPrintable(relay1.problem()));
    QVERIFY2(relay2.problem().isEmpty(), qPrintable(relay2.problem()));
    QStringList origins;
    for (const Relay *relay : {&relay1, &relay2}) {
        origins << QStringLiteral("https://127.0.0.1:%1").arg(relay->port());
        QVERIFY(HttpClient::get(click(origins.last(), QStringLiteral("/kept"))).ok);
    }

    // Half a second beyond the limit, so the connections are past it for certain when the next
    // clicks come.
    QTest::qWait(HttpClient::keptQuietLimitSeconds * 1000 + 500);
    // The link died during the quiet: the connection kept over it is not used.
    QCOMPARE(relay1.silence(), 1);
    QCOMPARE(relay2.silence(), 1);
    // A click has 1500 ms in all and no idle limit, so a first try on the silenced connection
    // would use up the call. An answer therefore shows that a new connection was taken from the
    // start.
    for (const QString &origin : origins) {
        const HttpResponse response = HttpClient::get(click(origin, QStringLiteral("/kept")));
        QVERIFY2(response.ok, qPrintable(origin + QLatin1Char(' ') + response.error));
        QCOMPARE(response.body, QByteArray("kept"));
    }
}

void TestHttpClient::sentAgainOnceWhenNothingCameBack_data()
{
    QTest::addColumn<bool>("http2");
    QTest::addColumn<int>("goawayAfter");   // HTTP/2: streams a connection answers
    QTest::addColumn<QJsonObject>("route"); // of /flaky
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("sent"); // how often /flaky reached the store

    // libcurl itself sends again when it finds a kept HTTP/1.1 connection
    // closed as the request goes out.
    QTest::newRow("HTTP/1.1: kept connection hung up as the request came")
        << false << 0
        << QJsonObject{{QStringLiteral("body"), QStringLiteral("flaky")},
                       {QStringLiteral("hang_up"), QStringLiteral("kept")}}
        << true << 2;
    // The one on a new connection fails as any first try does.
    QTest::newRow("HTTP/1.1: hung up on every connection")
        << false << 0 << QJsonObject{{QStringLiteral("hang_up"), QStringLiteral("always")}} << false
        << 2;
    // A store that reloads, or limits the requests of a connection, says
    // GOAWAY with the last stream it took on: the later ones, left out, go
    // again on a new connection.
    QTest::newRow("HTTP/2: GOAWAY left it out on a kept connection")
        << true << 1 << QJsonObject{{QStringLiteral("body"), QStringLiteral("flaky")}} << true << 2;
    // The 0 sets no limit on streams, as /warm is still answered; the route itself makes the store
    // refuse /flaky on any connection. The request goes twice and then fails, not on and on.
    QTest::newRow("HTTP/2: GOAWAY before it on every connection")
        << true << 0 << QJsonObject{{QStringLiteral("goaway"), true}} << false << 2;
}

// /warm leaves a kept connection, so /flaky starts on one that may be stale. The count of 2 is the
// heart of it: once on the kept connection and once on a new one, whether the second try succeeds
// or not.
void TestHttpClient::sentAgainOnceWhenNothingCameBack()
{
    QFETCH(bool, http2);
    QFETCH(int, goawayAfter);
    QFETCH(QJsonObject, route);
    QFETCH(bool, ok);
    QFETCH(int, sent);
    const QJsonObject routes{{QStringLiteral("/warm"), FakeStore::page(QStringLiteral("warm"))},
                             {QStringLiteral("/flaky"), route}};
    const EitherStore store(http2, routes, goawayAfter);
    QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));

    // A connection kept by the request before.
    QVERIFY(HttpClient::get(requestTo(store.origin(), QStringLiteral("/warm"))).ok);
    const HttpResponse response =
        HttpClient::get(requestTo(store.origin(), QStringLiteral("/flaky")));

    QCOMPARE(response.ok, ok);
    // Counted before the comparison below sends /flaky again, which for HTTP/1.1 would land in the
    // same log.
    QCOMPARE(store.paths().count(QStringLiteral("/flaky")), sent);
    if (ok) {
        QCOMPARE(response.body, QByteArray("flaky"));
        return;
    }
    // Told as the same failure is told as the first request of a new connection.
    const EitherStore fresh(http2, routes, goawayAfter);
    // The comparison needs a place where no connection is kept from this row. HTTP/2 gets it from
    // a new server; for HTTP/1.1 fresh is the same store as before, so its second port is used.
    const QString origin =
        http2 ? fresh.origin() : QStringLiteral("https://") + FakeStore::otherPortHost();
    const HttpResponse first = HttpClient::get(requestTo(origin, QStringLiteral("/flaky")));
    QVERIFY(!first.ok);
    QCOMPARE(response.error, first.error);
    QCOMPARE(response.overLimit, first.overLimit);
}

// Calls /a once to use up the kept connection's single answer, then sends all four paths together.
// They first go to that connection and are turned away, and each must still come back with its own
// body.
void TestHttpClient::goawayLeavesNoRequestBehind()
{
    // As a server does on reload or at its limit of requests per connection: a
    // kept connection that has answered once says GOAWAY to the streams of a
    // fetch, which go again on new connections.
    const Http2Store store(
        QJsonObject{{QStringLiteral("/a"), FakeStore::page(QStringLiteral("a"))},
                    {QStringLiteral("/b"), FakeStore::page(QStringLiteral("b"))},
                    {QStringLiteral("/c"), FakeStore::page(QStringLiteral("c"))},
                    {QStringLiteral("/d"), FakeStore::page(QStringLiteral("d"))}},
        1);
    QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));
    QVector<HttpRequest> requests;
    for (const char *path : {"/a", "/b", "/c", "/d"})
        requests << requestTo(store.origin(), QString::fromLatin1(path));
    QVERIFY(HttpClient::get(requests.first()).ok);

    QCOMPARE(outcomes(requests), QStringList({QStringLiteral("a"), QStringLiteral("b"),
                                              QStringLiteral("c"), QStringLiteral("d")}));
    // At least one connection besides the kept one. The exact number depends on how the repeated
    // requests are spread, so it is left open.
    QVERIFY(store.connections() >= 2);
}

void TestHttpClient::waitingAnswerIsNotIdleWhileAnotherIsHandedOut_data()
{
    QTest::addColumn<bool>("http2");

    QTest::newRow("HTTP/1.1") << false;
    QTest::newRow("HTTP/2") << true;
}

// /now is answered at once, and its callback sleeps 1500 ms. The bytes of /soon come after 200 ms
// and lie unread until the callback returns, longer than the idle limit of 1000 ms. The client
// must read what has arrived before it calls the connection idle, or "soon" turns into a timeout.
void TestHttpClient::waitingAnswerIsNotIdleWhileAnotherIsHandedOut()
{
    QFETCH(bool, http2);
    QJsonObject soon = FakeStore::page(QStringLiteral("soon"));
    soon[QStringLiteral("delay_ms")] = 200;
    const EitherStore store(
        http2, QJsonObject{{QStringLiteral("/now"), FakeStore::page(QStringLiteral("now"))},
                           {QStringLiteral("/soon"), soon}});
    QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));
    QVector<HttpRequest> requests{requestTo(store.origin(), QStringLiteral("/now")),
                                  requestTo(store.origin(), QStringLiteral("/soon"))};
    for (HttpRequest &r : requests)
        r.limits = {60000, 1000, 1000, 1024 * 1024};

    QStringList answers = times(2, QString());
    HttpClient::getAll(requests, [&answers](int index, HttpResponse response) {
        answers[index] = response.ok ? QString::fromUtf8(response.body) : response.error;
        // Reading the first answer takes longer than the idle limit, while the
        // second one's bytes arrive and wait.
        if (index == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    });

    QCOMPARE(answers, QStringList({QStringLiteral("now"), QStringLiteral("soon")}));
}

// Creates a QCoreApplication without a window system. The look-up test needs that object to find
// this program's own path.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
