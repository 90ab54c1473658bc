#include "base/httpclient.h"

#include "base/keptconnections.h"
#include "base/messages.h"
#include "base/openedlibraries.h"
#include "base/utf8.h"

#include <QList>
#include <QVector>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using OpenedLibraries::curl;
using OpenedLibraries::psl;

// How often a waiting transfer looks at the abort flag and the idle limit.
constexpr int abortPollMs = 100;
constexpr long maxRedirects = 10;
// Debian's OpenSSL reads the system roots from this hashed directory.
const char *const fallbackCaPath = "/etc/ssl/certs";

struct EasyDeleter
{
    void operator()(CURL *easy) const { curl().easy_cleanup(easy); }
};
struct UrlDeleter
{
    void operator()(CURLU *url) const { curl().url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// TLS sessions and name look-ups are kept for the whole run and shared by every
// call, whichever thread makes it; libcurl asks for one lock per kind of data.
// Connections are not shared this way: libcurl does not support one connection
// cache used by threads at once. They live in the multi handles below instead.
class SharedCaches
{
public:
    SharedCaches()
    {
        m_share = curl().share_init();
        if (!m_share)
            return;
        curl().share_setopt(m_share, CURLSHOPT_LOCKFUNC, lock);
        curl().share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, unlock);
        curl().share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl().share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl().share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }

    // Null when libcurl could not make one: every call then keeps its own.
    CURLSH *handle() const { return m_share; }

private:
    static std::mutex *mutexFor(void *self, curl_lock_data data)
    {
        auto *caches = static_cast<SharedCaches *>(self);
        const auto kind = static_cast<std::size_t>(data);
        return kind < caches->m_locks.size() ? &caches->m_locks[kind] : &caches->m_otherLock;
    }
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        mutexFor(self, data)->lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *self) { mutexFor(self, data)->unlock(); }

    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
    std::mutex m_otherLock;
    CURLSH *m_share = nullptr;
};

CURLSH *sharedCaches()
{
    // Lives as long as the process: easy handles may still use it while it ends.
    static SharedCaches *const caches = new SharedCaches;
    return caches->handle();
}

// Open connections stay in the multi handle that made them after a call ends.
// A call borrows a whole multi handle, so only one thread drives it at a time;
// the one given back last is lent first, and with it its connections.
class MultiPool
{
public:
    CURLM *take()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            if (!m_idle.empty()) {
                CURLM *const multi = m_idle.back();
                m_idle.pop_back();
                return multi;
            }
        }
        CURLM *const multi = curl().multi_init();
        if (multi) {
            // HTTP/2 carries the calls of one multi handle on one connection;
            // HTTP/1.1 gets one connection per call under way.
            curl().multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
            curl().multi_setopt(multi, CURLMOPT_MAXCONNECTS, maxKeptConnections);
        }
        return multi;
    }

    void giveBack(CURLM *multi)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_idle.push_back(multi);
    }

private:
    // Enough for every category, the pictures and the account check at once.
    static constexpr long maxKeptConnections = 16;
    std::mutex m_lock;
    std::vector<CURLM *> m_idle;
};

MultiPool &multiPool()
{
    static MultiPool *const pool = new MultiPool;
    return *pool;
}

// A multi handle borrowed for one call and given back when it ends.
class BorrowedMulti
{
public:
    BorrowedMulti()
        : m_multi(multiPool().take())
    {
    }
    ~BorrowedMulti()
    {
        if (m_multi)
            multiPool().giveBack(m_multi);
    }
    BorrowedMulti(const BorrowedMulti &) = delete;
    BorrowedMulti &operator=(const BorrowedMulti &) = delete;

    CURLM *get() const { return m_multi; }

private:
    CURLM *const m_multi;
};

// One part of a URL as libcurl's own parser sees it, the one that the
// transfer uses; empty when it has none.
QString urlPart(CURLU *url, CURLUPart part, unsigned int flags)
{
    char *value = nullptr;
    if (curl().url_get(url, part, &value, flags) != CURLUE_OK)
        return {};
    const QString text = QString::fromUtf8(value);
    curl().free(value);
    return text;
}

struct HostPort
{
    QString name; // lower case
    int port = 0;
};

HostPort hostSetting(const QString &setting)
{
    const int colon = setting.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return {setting.toLower(), 443};
    return {setting.left(colon).toLower(), setting.mid(colon + 1).toInt()};
}

bool isIpAddress(const QString &name)
{
    const QString last = name.section(QLatin1Char('.'), -1);
    bool numeric = false;
    last.toInt(&numeric);
    return numeric || name.startsWith(QLatin1Char('['));
}

// Whether cookies for `domain` would reach sites of other owners: a public
// suffix such as com.cn, co.uk or github.io, private ones included. Without
// the list every domain counts as one.
bool isPublicSuffix(const QString &domain)
{
    if (!psl().list)
        return true;
    return psl().is_public_suffix2(psl().list, domain.toUtf8().constData(), PSL_TYPE_ANY) != 0;
}

// The label suffix that every name ends in, of two labels at least and not a
// public suffix; empty when there is none.
QString sharedDomain(const QVector<HostPort> &hosts)
{
    if (hosts.isEmpty())
        return {};
    QStringList shared = hosts.first().name.split(QLatin1Char('.'));
    for (const HostPort &host : hosts) {
        if (isIpAddress(host.name))
            return {};
        const QStringList labels = host.name.split(QLatin1Char('.'));
        int common = 0;
        while (common < shared.size() && common < labels.size() &&
               shared.at(shared.size() - 1 - common) == labels.at(labels.size() - 1 - common))
            ++common;
        shared = shared.mid(shared.size() - common);
    }
    if (shared.size() < 2 || shared.contains(QString()))
        return {};
    const QString domain = shared.join(QLatin1Char('.'));
    return isPublicSuffix(domain) ? QString() : domain;
}

// What the callbacks and the transfer loop share while one request runs.
struct Transfer
{
    QByteArray *body = nullptr;
    qint64 maxBodyBytes = 0;
    const std::atomic_bool *abort = nullptr;
    Clock::time_point lastByte = Clock::now();
    curl_off_t received = 0;
    bool responded = false; // a byte of the hop's response has come
    bool tooLarge = false;
    bool idleExpired = false;
};

size_t appendBody(char *data, size_t size, size_t count, void *userdata)
{
    auto *transfer = static_cast<Transfer *>(userdata);
    const size_t length = size * count;
    transfer->lastByte = Clock::now();
    transfer->responded = true;
    if (static_cast<qint64>(length) > transfer->maxBodyBytes - transfer->body->size()) {
        transfer->tooLarge = true;
        return 0; // anything short of length ends the transfer
    }
    transfer->body->append(data, static_cast<int>(length));
    return length;
}

size_t noteHeader(char *, size_t size, size_t count, void *userdata)
{
    auto *transfer = static_cast<Transfer *>(userdata);
    transfer->lastByte = Clock::now();
    transfer->responded = true;
    return size * count;
}

// Also sees the bytes of redirect bodies, which libcurl reads past unseen.
int checkProgress(void *userdata, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(userdata);
    if (received != transfer->received) {
        transfer->received = received;
        transfer->lastByte = Clock::now();
        transfer->responded = true;
    }
    return transfer->abort && transfer->abort->load() ? 1 : 0;
}

bool isAborted(const HttpRequest &request)
{
    return request.abort && request.abort->load();
}

QString libraryText(CURLcode code, const char *detail)
{
    const QString text = detail && *detail ? QString::fromUtf8(detail).trimmed()
                                           : QString::fromUtf8(curl().easy_strerror(code));
    return QStringLiteral("%1, curl %2").arg(text).arg(static_cast<int>(code));
}

// Whether the call's own limits, not the network, ended it.
bool endedByLimits(CURLcode code, const Transfer &transfer)
{
    return transfer.tooLarge || transfer.idleExpired || code == CURLE_FILESIZE_EXCEEDED ||
           code == CURLE_OPERATION_TIMEDOUT || code == CURLE_TOO_MANY_REDIRECTS;
}

QString failure(CURLcode code, const char *detail, const Transfer &transfer,
                const HttpRequest &request)
{
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return NetText::tooLarge(request.limits.maxBodyBytes);
    if (transfer.idleExpired)
        return NetText::idle(request.limits.idleTimeoutMs / 1000);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NetText::hostNotFound();
    case CURLE_COULDNT_CONNECT:
        return NetText::cannotConnect();
    case CURLE_PEER_FAILED_VERIFICATION:
        return NetText::certificateNotTrusted();
    case CURLE_OPERATION_TIMEDOUT:
        return NetText::timedOut();
    case CURLE_ABORTED_BY_CALLBACK:
        return NetText::cancelled();
    case CURLE_TOO_MANY_REDIRECTS:
        return NetText::tooManyRedirects();
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return NetText::unsupportedAddress(libraryText(code, detail));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return NetText::secureConnectionFailed(libraryText(code, detail));
    // appendBody fails only for the size limit, handled above: a write error
    // here is libcurl's decoder refusing the compressed body (trailing bytes).
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
        return NetText::undecodable();
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return NetText::connectionBroken(libraryText(code, detail));
    default:
        return NetText::otherFailure(libraryText(code, detail));
    }
}

QByteArray charsetOf(const char *contentType)
{
    if (!contentType)
        return {};
    const QList<QByteArray> parts = QByteArray(contentType).split(';');
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const int eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2).trimmed();
        return value.toLower();
    }
    return {};
}

void setCaFile(CURL *easy, const QString &caFile)
{
    if (caFile.isEmpty())
        return;
    // CAINFO replaces the default bundle; the system roots still come in
    // through the CA directory, which OpenSSL searches besides the file.
    char *defaultPath = nullptr;
    curl().easy_getinfo(easy, CURLINFO_CAPATH, &defaultPath);
    const QByteArray caPath = defaultPath ? QByteArray(defaultPath) : QByteArray(fallbackCaPath);
    curl().easy_setopt(easy, CURLOPT_CAINFO, caFile.toLocal8Bit().constData());
    curl().easy_setopt(easy, CURLOPT_CAPATH, caPath.constData());
}

// One request on its way through the redirect chain.
struct Call
{
    const HttpRequest *request = nullptr;
    HttpResponse response;
    // Declared before the handle, which may write to them until it is cleaned up.
    char errorText[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    Easy easy;
    QByteArray hopUrl;
    QByteArray hopHost;              // "name:port" of the hop's address
    KeptConnections::Use connection; // the hop's, once it goes out
    long redirects = 0;
    bool sentAgain = false;       // the one resend is spent
    bool freshConnection = false; // the next hop opens a connection of its own
    bool wholeCallLimit = false;
    Clock::time_point deadline;
    bool inMulti = false; // a hop is under way
    bool finished = false;
};

// libcurl's socket callbacks: each socket is followed from its opening to its close.
int socketOpened(void *userdata, curl_socket_t socket, curlsocktype purpose)
{
    if (purpose == CURLSOCKTYPE_IPCXN)
        KeptConnections::opened(socket, static_cast<Call *>(userdata)->hopHost);
    return CURL_SOCKOPT_OK;
}

int closeSocket(void *, curl_socket_t socket)
{
    return KeptConnections::close(socket);
}

// Called as each hop's request is about to go out, on a new or a kept connection.
int requestGoesOut(void *userdata, char *remoteIp, char *localIp, int remotePort, int localPort)
{
    auto *call = static_cast<Call *>(userdata);
    // libcurl itself may send again on another connection (a kept HTTP/1.1 one
    // that it found closed as the request went out).
    KeptConnections::requestEnds(call->connection.connection);
    call->connection = KeptConnections::requestStarts(remoteIp, remotePort, localIp, localPort);
    return CURL_PREREQFUNC_OK;
}

// Settings of the handle that hold for every hop.
bool setUp(Call *call)
{
    const HttpRequest &request = *call->request;
    call->easy.reset(curl().easy_init());
    if (!call->easy)
        return false;
    CURL *const h = call->easy.get();
    Transfer &transfer = call->transfer;
    transfer.body = &call->response.body;
    transfer.maxBodyBytes = std::max<qint64>(0, request.limits.maxBodyBytes);
    transfer.abort = request.abort;

    curl().easy_setopt(h, CURLOPT_PRIVATE, call);
    curl().easy_setopt(h, CURLOPT_ERRORBUFFER, call->errorText);
    if (CURLSH *const share = sharedCaches())
        curl().easy_setopt(h, CURLOPT_SHARE, share);
    // A name look-up that hangs is left to end on its own thread instead of
    // being waited for when the call gives up.
    curl().easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    setCaFile(h, request.caFile);
    curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(std::max(0, request.limits.connectTimeoutMs)));
    // Refuses a declared length at once; appendBody caps the rest, decoded.
    curl().easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(transfer.maxBodyBytes));
    // Every encoding that this libcurl decodes; a server may compress anyway.
    curl().easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    // Calls under way together to one host wait for its first connection: over
    // HTTP/2 they all go on it, over HTTP/1.1 each then opens its own.
    curl().easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
    // libcurl counts whole seconds and drops a connection idle longer than this.
    curl().easy_setopt(h, CURLOPT_MAXAGE_CONN,
                       static_cast<long>(HttpClient::keptQuietLimitSeconds - 1));

    // The engine only carries cookies that the chain itself sets to its
    // later hops; it starts empty for every request and is never saved.
    curl().easy_setopt(h, CURLOPT_COOKIEFILE, "");

    curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl().easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, noteHeader);
    curl().easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkProgress);
    curl().easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl().easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, socketOpened);
    curl().easy_setopt(h, CURLOPT_SOCKOPTDATA, call);
    // Stays with the connection, which may outlive the call.
    curl().easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    curl().easy_setopt(h, CURLOPT_CLOSESOCKETDATA, nullptr);
    curl().easy_setopt(h, CURLOPT_PREREQFUNCTION, requestGoesOut);
    curl().easy_setopt(h, CURLOPT_PREREQDATA, call);

    call->hopUrl = request.url.toUtf8();
    call->wholeCallLimit = request.limits.timeoutMs > 0;
    call->deadline = Clock::now() + std::chrono::milliseconds(request.limits.timeoutMs);
    return true;
}

// "name:port" of an address as libcurl reads it, the name in lower case.
QByteArray hostOf(const QByteArray &url)
{
    const Url parsed(curl().url());
    if (!parsed || curl().url_set(parsed.get(), CURLUPART_URL, url.constData(), 0) != CURLUE_OK)
        return {};
    return (urlPart(parsed.get(), CURLUPART_HOST, 0).toLower() + QLatin1Char(':') +
            urlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT))
        .toUtf8();
}

// Sets up the next hop and hands it to the multi handle. Redirects are followed
// here, hop by hop, so that each hop's host decides whether the saved cookies
// go with it.
CURLcode startHop(CURLM *multi, Call *call)
{
    const HttpRequest &request = *call->request;
    CURL *const h = call->easy.get();
    CURLcode code = curl().easy_setopt(h, CURLOPT_URL, call->hopUrl.constData());
    const bool withCookies =
        !request.cookieHeader.isEmpty() &&
        HttpClient::cookiesMayGoTo(QString::fromUtf8(call->hopUrl), request.cookieHosts);
    // A Cookie header that libcurl refuses must not turn into a request without one.
    const CURLcode cookieCode = curl().easy_setopt(
        h, CURLOPT_COOKIE, withCookies ? request.cookieHeader.constData() : nullptr);
    if (code == CURLE_OK && withCookies)
        code = cookieCode;
    if (call->wholeCallLimit) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(call->deadline - Clock::now());
        if (left.count() <= 0 && code == CURLE_OK)
            code = CURLE_OPERATION_TIMEDOUT;
        curl().easy_setopt(h, CURLOPT_TIMEOUT_MS,
                           static_cast<long>(std::max<qint64>(1, left.count())));
    }
    curl().easy_setopt(h, CURLOPT_FRESH_CONNECT, call->freshConnection ? 1L : 0L);
    call->freshConnection = false;
    if (code != CURLE_OK)
        return code;
    call->hopHost = hostOf(call->hopUrl);
    // Only the last hop's body is the answer.
    call->response.body.clear();
    call->errorText[0] = '\0';
    call->transfer.received = 0;
    call->transfer.responded = false;
    call->transfer.idleExpired = false;
    call->transfer.lastByte = Clock::now();
    if (curl().multi_add_handle(multi, h) != CURLM_OK)
        return CURLE_FAILED_INIT;
    call->inMulti = true;
    return CURLE_OK;
}

// Takes the hop out of the multi handle; says which connection it was on.
KeptConnections::Use endHop(CURLM *multi, Call *call)
{
    // With CURLOPT_QUICK_EXIT this does not wait for a name look-up that hangs.
    if (call->inMulti)
        curl().multi_remove_handle(multi, call->easy.get());
    call->inMulti = false;
    const KeptConnections::Use used = call->connection;
    KeptConnections::requestEnds(used.connection);
    call->connection = {};
    return used;
}

// Ends the call with `code`: the response as the last hop left it, or the failure.
void finish(CURLM *multi, Call *call, CURLcode code)
{
    endHop(multi, call);
    call->finished = true;
    HttpResponse &response = call->response;
    if (code != CURLE_OK) {
        response.error =
            failure(code, code == CURLE_ABORTED_BY_CALLBACK ? nullptr : call->errorText,
                    call->transfer, *call->request);
        response.overLimit = endedByLimits(code, call->transfer);
        response.body.clear();
    } else {
        CURL *const h = call->easy.get();
        curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
        char *contentType = nullptr;
        curl().easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
        response.charset = charsetOf(contentType);
        response.ok = true;
    }
    call->easy.reset();
}

// Whether a hop that ended so says the link under its connection is dead: it
// waited out a limit, or the connection broke under it.
bool deadLink(CURLcode code, const Transfer &transfer)
{
    return transfer.idleExpired || code == CURLE_OPERATION_TIMEDOUT || code == CURLE_RECV_ERROR ||
           code == CURLE_SEND_ERROR;
}

// Whether a hop that ended so, with no byte of an answer, may be sent again:
// the connection failed under it, or the server went away before taking it on
// (an HTTP/2 GOAWAY), or nothing came within the idle limit. The whole-call
// limit is spent by its own end.
bool mayBeSentAgain(CURLcode code, const Transfer &transfer)
{
    if (transfer.tooLarge || transfer.responded)
        return false;
    switch (code) {
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: // an HTTP/2 stream that its connection's end left open
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        return transfer.idleExpired;
    default:
        return false;
    }
}

// A hop has failed with `code`. A GET that got nothing back on a connection
// that had carried another request is sent once more, on a new connection and
// within the call's own limits; browsers do the same. A dead link ends the
// host's other idle connections, so that it costs one wait, not one per request.
void hopFailed(CURLM *multi, Call *call, CURLcode code)
{
    const KeptConnections::Use used = endHop(multi, call);
    if (used.reused && deadLink(code, call->transfer))
        KeptConnections::distrust(call->hopHost, used.connection);
    const bool timeLeft = !call->wholeCallLimit || call->deadline > Clock::now();
    if (used.reused && !call->sentAgain && timeLeft && !isAborted(*call->request) &&
        mayBeSentAgain(code, call->transfer)) {
        call->sentAgain = true;
        call->freshConnection = true;
        const CURLcode started = startHop(multi, call);
        if (started == CURLE_OK)
            return;
        code = started;
    }
    finish(multi, call, code);
}

// A hop has ended with `code`: the call follows the redirect or ends.
void hopDone(CURLM *multi, Call *call, CURLcode code)
{
    if (code != CURLE_OK) {
        hopFailed(multi, call, code);
        return;
    }
    endHop(multi, call);
    long status = 0;
    char *location = nullptr;
    curl().easy_getinfo(call->easy.get(), CURLINFO_RESPONSE_CODE, &status);
    curl().easy_getinfo(call->easy.get(), CURLINFO_REDIRECT_URL, &location);
    if (status / 100 != 3 || !location) {
        finish(multi, call, CURLE_OK);
        return;
    }
    if (call->redirects == maxRedirects) {
        finish(multi, call, CURLE_TOO_MANY_REDIRECTS);
        return;
    }
    ++call->redirects;
    call->hopUrl = QByteArray(location);
    const CURLcode started = startHop(multi, call);
    if (started != CURLE_OK)
        finish(multi, call, started);
}

// Why a request is not sent at all; CURLE_OK when it may go.
QString refusal(const HttpRequest &request)
{
    // Whatever the header holds, it must not add a header line to the request.
    if (!Utf8::fitsHeader(request.cookieHeader))
        return NetText::cookieUnsafe();
    if (request.cookieHeader.size() > HttpClient::maxCookieHeaderBytes)
        return NetText::cookieTooLong(request.cookieHeader.size(),
                                      HttpClient::maxCookieHeaderBytes);
    return QString();
}

// Drives every call through one multi handle until each has ended, so that the
// abort flags and the idle limits are seen within abortPollMs even while the
// servers send nothing. Each call keeps its own limits and ends on its own.
// Each step reads what has arrived before it judges an idle limit or an abort,
// and `done` hears of the calls that ended only after the step: however long
// it takes over one answer, a request whose bytes wait meanwhile is not idle.
void runAll(const std::vector<std::unique_ptr<Call>> &calls,
            const std::function<void(int, HttpResponse)> &done)
{
    BorrowedMulti multi;
    for (const std::unique_ptr<Call> &call : calls) {
        const QString refused = refusal(*call->request);
        if (!refused.isEmpty()) {
            call->response.error = refused;
            call->finished = true;
        } else if (!curl().loaded) {
            call->response.error = failure(CURLE_FAILED_INIT, curl().problem.constData(),
                                           call->transfer, *call->request);
            call->finished = true;
        } else if (!setUp(call.get())) {
            finish(nullptr, call.get(), CURLE_FAILED_INIT);
        } else if (isAborted(*call->request)) {
            // Given up before it started: nothing goes out.
            finish(nullptr, call.get(), CURLE_ABORTED_BY_CALLBACK);
        } else if (!multi.get()) {
            finish(nullptr, call.get(), CURLE_OUT_OF_MEMORY);
        } else {
            const CURLcode started = startHop(multi.get(), call.get());
            if (started != CURLE_OK)
                finish(multi.get(), call.get(), started);
        }
    }

    std::vector<bool> handed(calls.size(), false);
    const auto handFinished = [&] {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i]->finished && !handed[i]) {
                handed[i] = true;
                done(static_cast<int>(i), std::move(calls[i]->response));
            }
        }
    };
    const auto underWay = [&] {
        std::vector<Call *> list;
        for (const std::unique_ptr<Call> &call : calls) {
            if (call->inMulti)
                list.push_back(call.get());
        }
        return list;
    };

    handFinished();
    for (std::vector<Call *> running = underWay(); !running.empty(); running = underWay()) {
        int stillRunning = 0;
        if (curl().multi_perform(multi.get(), &stillRunning) != CURLM_OK) {
            for (Call *call : running)
                finish(multi.get(), call, CURLE_RECV_ERROR);
            break;
        }
        // A message lives only until the next call into the multi handle.
        std::vector<std::pair<Call *, CURLcode>> ended;
        int queued = 0;
        while (CURLMsg *message = curl().multi_info_read(multi.get(), &queued)) {
            Call *call = nullptr;
            curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &call);
            if (message->msg == CURLMSG_DONE && call)
                ended.emplace_back(call, message->data.result);
        }
        for (const auto &end : ended)
            hopDone(multi.get(), end.first, end.second);
        if (stillRunning == 0) {
            // Nothing runs, yet a hop never said it ended: it cannot end any more.
            for (Call *call : running) {
                const bool ends = std::any_of(ended.begin(), ended.end(), [call](const auto &end) {
                    return end.first == call;
                });
                if (!ends && call->inMulti)
                    finish(multi.get(), call, CURLE_RECV_ERROR);
            }
        }
        // Judged on what this step has read.
        for (Call *call : underWay()) {
            const HttpRequest &request = *call->request;
            if (isAborted(request)) {
                finish(multi.get(), call, CURLE_ABORTED_BY_CALLBACK);
            } else if (request.limits.idleTimeoutMs > 0 &&
                       Clock::now() - call->transfer.lastByte >
                           std::chrono::milliseconds(request.limits.idleTimeoutMs)) {
                call->transfer.idleExpired = true;
                hopFailed(multi.get(), call, CURLE_OPERATION_TIMEDOUT);
            }
        }
        handFinished();
        if (!underWay().empty())
            curl().multi_poll(multi.get(), nullptr, 0, abortPollMs, nullptr);
    }
    handFinished();
}

} // namespace

QString HttpResponse::text() const
{
    return Utf8::decodeBody(body, charset);
}

QString HttpResponse::failure() const
{
    if (!ok)
        return error;
    if (status >= 400)
        return NetText::httpStatus(status);
    return QString();
}

namespace HttpClient {

HttpResponse get(const HttpRequest &request)
{
    HttpResponse response;
    getAll({request}, [&response](int, HttpResponse answer) { response = std::move(answer); });
    return response;
}

void getAll(const QVector<HttpRequest> &requests,
            const std::function<void(int index, HttpResponse response)> &done)
{
    std::vector<std::unique_ptr<Call>> calls;
    calls.reserve(static_cast<std::size_t>(requests.size()));
    for (const HttpRequest &request : requests) {
        calls.push_back(std::make_unique<Call>());
        calls.back()->request = &request;
    }
    runAll(calls, done);
}

bool cookiesMayGoTo(const QString &url, const QStringList &hosts)
{
    if (!curl().loaded)
        return false;
    const Url parsed(curl().url());
    if (!parsed ||
        curl().url_set(parsed.get(), CURLUPART_URL, url.toUtf8().constData(), 0) != CURLUE_OK)
        return false;
    if (urlPart(parsed.get(), CURLUPART_SCHEME, 0).toLower() != QLatin1String("https"))
        return false;
    const QString name = urlPart(parsed.get(), CURLUPART_HOST, 0).toLower();
    const int port = urlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).toInt();
    if (name.isEmpty())
        return false;

    QVector<HostPort> settings;
    for (const QString &host : hosts)
        settings.append(hostSetting(host));
    bool portOfTheStore = false;
    for (const HostPort &setting : settings) {
        if (setting.port != port)
            continue;
        if (setting.name == name)
            return true;
        portOfTheStore = true;
    }
    const QString domain = sharedDomain(settings);
    return portOfTheStore && !domain.isEmpty() && name.endsWith(QLatin1Char('.') + domain);
}

} // namespace HttpClient
