#include "base/httpclient.h"

#include "base/messages.h"
#include "base/utf8.h"

#include <QList>
#include <QVector>

#include <curl/curl.h>
#include <dlfcn.h>
#include <libpsl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting transfer looks at the abort flag and the idle limit.
constexpr int abortPollMs = 100;
constexpr long maxRedirects = 10;
// Debian's OpenSSL reads the system roots from this hashed directory.
const char *const fallbackCaPath = "/etc/ssl/certs";

// libcurl and the TLS libraries under it, some twenty shared objects, are
// loaded with the first request, not at start: the sign-in page needs none of
// them, and loading them took about 20 ms and 4 MB before the window showed.
struct CurlLibrary
{
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_free) free = nullptr;
    bool loaded = false;
    QByteArray problem; // why it could not be loaded
};

template <typename Function> bool resolve(void *handle, const char *name, Function *function)
{
    void *const symbol = dlsym(handle, name);
    static_assert(sizeof symbol == sizeof *function, "function and object pointers differ");
    std::memcpy(function, &symbol, sizeof symbol);
    return symbol != nullptr;
}

const CurlLibrary &curl()
{
    static const CurlLibrary loaded = [] {
        CurlLibrary library;
        void *const handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            library.problem = dlerror();
            return library;
        }
        library.loaded =
            resolve(handle, "curl_global_init", &library.global_init) &&
            resolve(handle, "curl_easy_cleanup", &library.easy_cleanup) &&
            resolve(handle, "curl_easy_getinfo", &library.easy_getinfo) &&
            resolve(handle, "curl_easy_init", &library.easy_init) &&
            resolve(handle, "curl_easy_setopt", &library.easy_setopt) &&
            resolve(handle, "curl_easy_strerror", &library.easy_strerror) &&
            resolve(handle, "curl_multi_add_handle", &library.multi_add_handle) &&
            resolve(handle, "curl_multi_cleanup", &library.multi_cleanup) &&
            resolve(handle, "curl_multi_info_read", &library.multi_info_read) &&
            resolve(handle, "curl_multi_init", &library.multi_init) &&
            resolve(handle, "curl_multi_perform", &library.multi_perform) &&
            resolve(handle, "curl_multi_poll", &library.multi_poll) &&
            resolve(handle, "curl_multi_remove_handle", &library.multi_remove_handle) &&
            resolve(handle, "curl_url", &library.url) &&
            resolve(handle, "curl_url_cleanup", &library.url_cleanup) &&
            resolve(handle, "curl_url_get", &library.url_get) &&
            resolve(handle, "curl_url_set", &library.url_set) &&
            resolve(handle, "curl_free", &library.free);
        if (!library.loaded) {
            library.problem = QByteArrayLiteral("libcurl.so.4 lacks a function");
            return library;
        }
        library.global_init(CURL_GLOBAL_DEFAULT);
        return library;
    }();
    return loaded;
}

struct EasyDeleter
{
    void operator()(CURL *easy) const { curl().easy_cleanup(easy); }
};
struct MultiDeleter
{
    void operator()(CURLM *multi) const { curl().multi_cleanup(multi); }
};
struct UrlDeleter
{
    void operator()(CURLU *url) const { curl().url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;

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

// libpsl, which libcurl itself depends on, opened with the first cookie
// decision like libcurl.
struct PslLibrary
{
    decltype(&::psl_is_public_suffix2) is_public_suffix2 = nullptr;
    const psl_ctx_t *list = nullptr;
};

const PslLibrary &psl()
{
    static const PslLibrary loaded = [] {
        PslLibrary library;
        void *const handle = dlopen("libpsl.so.5", RTLD_NOW | RTLD_LOCAL);
        decltype(&::psl_latest) latest = nullptr;
        if (!handle || !resolve(handle, "psl_latest", &latest) ||
            !resolve(handle, "psl_is_public_suffix2", &library.is_public_suffix2))
            return library;
        // The newer of the list built into libpsl and Debian's publicsuffix
        // package; kept for the program's life.
        library.list = latest(nullptr);
        return library;
    }();
    return loaded;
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
    bool tooLarge = false;
    bool idleExpired = false;
};

size_t appendBody(char *data, size_t size, size_t count, void *userdata)
{
    auto *transfer = static_cast<Transfer *>(userdata);
    const size_t length = size * count;
    transfer->lastByte = Clock::now();
    if (static_cast<qint64>(length) > transfer->maxBodyBytes - transfer->body->size()) {
        transfer->tooLarge = true;
        return 0; // anything short of length ends the transfer
    }
    transfer->body->append(data, static_cast<int>(length));
    return length;
}

size_t noteHeader(char *, size_t size, size_t count, void *userdata)
{
    static_cast<Transfer *>(userdata)->lastByte = Clock::now();
    return size * count;
}

// Also sees the bytes of redirect bodies, which libcurl reads past unseen.
int checkProgress(void *userdata, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(userdata);
    if (received != transfer->received) {
        transfer->received = received;
        transfer->lastByte = Clock::now();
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

// Runs the transfer through a multi handle so that the abort flag and the idle
// limit are seen within abortPollMs even while the server sends nothing.
CURLcode perform(CURLM *multi, CURL *easy, const HttpRequest &request, Transfer *transfer)
{
    if (curl().multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;

    const auto idleLimit = std::chrono::milliseconds(request.limits.idleTimeoutMs);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        if (isAborted(request)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (request.limits.idleTimeoutMs > 0 && Clock::now() - transfer->lastByte > idleLimit) {
            transfer->idleExpired = true;
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        int running = 0;
        if (curl().multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        while (CURLMsg *message = curl().multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (!done && running == 0) {
            result = CURLE_RECV_ERROR;
            break;
        }
        if (!done)
            curl().multi_poll(multi, nullptr, 0, abortPollMs, nullptr);
    }
    // With CURLOPT_QUICK_EXIT this does not wait for a name look-up that hangs.
    curl().multi_remove_handle(multi, easy);
    return result;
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
    // Whatever the header holds, it must not add a header line to the request.
    if (!Utf8::fitsHeader(request.cookieHeader)) {
        response.error = NetText::cookieUnsafe();
        return response;
    }
    if (request.cookieHeader.size() > maxCookieHeaderBytes) {
        response.error = NetText::cookieTooLong(request.cookieHeader.size(), maxCookieHeaderBytes);
        return response;
    }

    // Declared before the handle, which may write to them until it is cleaned up.
    char errorText[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    if (!curl().loaded) {
        response.error = failure(CURLE_FAILED_INIT, curl().problem.constData(), transfer, request);
        return response;
    }
    Easy easy(curl().easy_init());
    if (!easy) {
        response.error = failure(CURLE_FAILED_INIT, nullptr, transfer, request);
        return response;
    }
    Multi multi(curl().multi_init());
    if (!multi) {
        response.error = failure(CURLE_OUT_OF_MEMORY, nullptr, transfer, request);
        return response;
    }
    CURL *const h = easy.get();
    transfer.body = &response.body;
    transfer.maxBodyBytes = std::max<qint64>(0, request.limits.maxBodyBytes);
    transfer.abort = request.abort;

    curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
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

    // Redirects are followed here, hop by hop, so that each hop's host decides
    // whether the saved cookies go with it.
    const bool wholeCallLimit = request.limits.timeoutMs > 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(request.limits.timeoutMs);
    QByteArray hopUrl = request.url.toUtf8();
    long redirects = 0;
    CURLcode code = CURLE_OK;
    for (;;) {
        code = curl().easy_setopt(h, CURLOPT_URL, hopUrl.constData());
        const bool withCookies = !request.cookieHeader.isEmpty() &&
                                 cookiesMayGoTo(QString::fromUtf8(hopUrl), request.cookieHosts);
        // A Cookie header that libcurl refuses must not turn into a request without one.
        const CURLcode cookieCode = curl().easy_setopt(
            h, CURLOPT_COOKIE, withCookies ? request.cookieHeader.constData() : nullptr);
        if (code == CURLE_OK && withCookies)
            code = cookieCode;
        if (wholeCallLimit) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 && code == CURLE_OK)
                code = CURLE_OPERATION_TIMEDOUT;
            curl().easy_setopt(h, CURLOPT_TIMEOUT_MS,
                               static_cast<long>(std::max<qint64>(1, left.count())));
        }
        if (code != CURLE_OK)
            break;
        // Only the last hop's body is the answer.
        response.body.clear();
        transfer.received = 0;
        transfer.lastByte = Clock::now();
        code = perform(multi.get(), h, request, &transfer);
        if (code != CURLE_OK)
            break;
        long status = 0;
        char *location = nullptr;
        curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl().easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        if (status / 100 != 3 || !location)
            break;
        if (redirects == maxRedirects) {
            code = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        ++redirects;
        hopUrl = QByteArray(location);
    }
    if (code != CURLE_OK) {
        response.error = failure(code, code == CURLE_ABORTED_BY_CALLBACK ? nullptr : errorText,
                                 transfer, request);
        response.body.clear();
        return response;
    }

    curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    char *contentType = nullptr;
    curl().easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    response.charset = charsetOf(contentType);
    response.ok = true;
    return response;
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
