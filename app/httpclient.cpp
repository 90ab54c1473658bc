/*
 * Fetches one https address with libcurl, blocking the calling thread until the answer, an error,
 * the time limit or an abort. get() sets up a fresh handle for each request and perform() drives
 * it, while the callbacks collect the body and watch the abort flag. HttpResponse::text() later
 * decodes the body by the charset taken from the Content-Type header. Requests share only the
 * one-time set-up of the library. An HTTP error status such as 404 still counts as ok, so callers
 * must look at the status too.
 */
#include "app/httpclient.h"

#include "app/utf8.h"

#include <QTextCodec>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// How often a waiting transfer looks at the abort flag.
constexpr int abortPollMs = 100;
constexpr long maxRedirects = 10;
// Debian's OpenSSL reads the system roots from this hashed directory.
const char *const fallbackCaPath = "/etc/ssl/certs";

// curl's global set-up must come before any handle is made; call_once lets several threads make
// their first request at the same time.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter
{
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

size_t appendBody(char *data, size_t size, size_t count, void *userdata)
{
    // curl may deliver the body in many pieces. Returning any other number than the bytes received
    // would make it end the transfer with a write error.
    static_cast<QByteArray *>(userdata)->append(data, static_cast<int>(size * count));
    return size * count;
}

int checkAbort(void *userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *abort = static_cast<const std::atomic_bool *>(userdata);
    // A non-zero result makes curl stop with CURLE_ABORTED_BY_CALLBACK. A null flag means that the
    // request cannot be aborted.
    return abort && abort->load() ? 1 : 0;
}

bool isAborted(const HttpRequest &request)
{
    return request.abort && request.abort->load();
}

// A header value must not be able to start a header line of its own.
bool isHeaderSafe(const QByteArray &value)
{
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

QString failure(CURLcode code, const char *detail)
{
    // curl leaves the detail empty for some errors; its general text for the code then stands in.
    const QString text = detail && *detail ? QString::fromUtf8(detail).trimmed()
                                           : QString::fromUtf8(curl_easy_strerror(code));
    return QStringLiteral("%1 (curl %2)").arg(text).arg(static_cast<int>(code));
}

QByteArray charsetOf(const char *contentType)
{
    if (!contentType)
        return {};
    // The first part is the media type, so the search starts at the second: text/html;
    // Charset="GBK" gives gbk. A missing header or charset gives an empty result.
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
    curl_easy_getinfo(easy, CURLINFO_CAPATH, &defaultPath);
    const QByteArray caPath = defaultPath ? QByteArray(defaultPath) : QByteArray(fallbackCaPath);
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.toLocal8Bit().constData());
    curl_easy_setopt(easy, CURLOPT_CAPATH, caPath.constData());
}

// Runs the transfer through a multi handle so that the abort flag is seen
// within abortPollMs even while the server sends nothing.
CURLcode perform(CURL *easy, const HttpRequest &request)
{
    // Declared here so that it is cleaned up on return, after the easy handle has been removed
    // from it.
    Multi multi(curl_multi_init());
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_FAILED_INIT;

    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        if (isAborted(request)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        // The transfer's own result comes only through this queue; curl_multi_perform reports just
        // the state of the multi handle.
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        // Nothing runs and no result came: without this exit the loop would never end.
        if (!done && running == 0) {
            result = CURLE_RECV_ERROR;
            break;
        }
        // Returns early when the connection has something to do, so the interval delays only the
        // look at the abort flag, not the data.
        if (!done)
            curl_multi_poll(multi.get(), nullptr, 0, abortPollMs, nullptr);
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

} // namespace

QString HttpResponse::text() const
{
    // A charset named by the server goes first, unless it is UTF-8 or unknown. Then comes
    // Utf8::decode, and if that gives nothing, Qt's decoding, which puts replacement characters
    // for invalid bytes.
    if (QTextCodec *codec = HttpClient::codecFor(charset))
        return codec->toUnicode(body);
    if (std::optional<QString> text = Utf8::decode(body))
        return *text;
    return QString::fromUtf8(body.constData(), body.size());
}

namespace HttpClient {

QTextCodec *codecFor(const QByteArray &charset)
{
    // The registered MIB number of UTF-8. That charset gives null, like an empty or unknown one,
    // so that text() takes its own UTF-8 path.
    constexpr int utf8Mib = 106;
    QTextCodec *codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset);
    return codec && codec->mibEnum() != utf8Mib ? codec : nullptr;
}

HttpResponse get(const HttpRequest &request)
{
    HttpResponse response;
    if (!isHeaderSafe(request.cookieHeader)) {
        response.error = QStringLiteral("Cookie 中含有不能放进请求头的字符");
        return response;
    }

    initCurlOnce();
    // Declared before the handle, which may write to it until it is cleaned up.
    char errorText[CURL_ERROR_SIZE] = {};
    Easy easy(curl_easy_init());
    if (!easy) {
        response.error = failure(CURLE_FAILED_INIT, nullptr);
        return response;
    }
    CURL *const h = easy.get();
    const QByteArray url = request.url.toUtf8();

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // Holds redirects to https as well, so that no later hop goes out unencrypted.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    setCaFile(h, request.caFile);
    // Keeps curl from using signals for its timeouts, which does not go well with threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Covers the whole transfer, redirects included. Zero means no limit to curl, and a negative
    // value becomes zero.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(0, request.timeoutMs)));

    // The engine only carries cookies that the chain itself sets to its
    // later hops; it starts empty for every request and is never saved.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    if (!request.cookieHeader.isEmpty())
        curl_easy_setopt(h, CURLOPT_COOKIE, request.cookieHeader.constData());

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
    // curl calls the progress callback only while this is off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic_bool *>(request.abort));

    const CURLcode code = perform(h, request);
    if (code != CURLE_OK) {
        // An abort seen in perform() leaves no detail, one seen by checkAbort may; passing null
        // gives the same text for both.
        response.error = failure(code, code == CURLE_ABORTED_BY_CALLBACK ? nullptr : errorText);
        // A failed transfer may have left part of a body, which must not pass for an answer.
        response.body.clear();
        return response;
    }

    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    char *contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    // The header's text belongs to the handle, so the charset is copied out before the handle
    // goes.
    response.charset = charsetOf(contentType);
    response.ok = true;
    return response;
}

} // namespace HttpClient
