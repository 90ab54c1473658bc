#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

// Blocking HTTPS GET for the program's own calls (libcurl underneath).
// Certificates are always verified; redirects are followed; the body comes
// decoded from any content encoding that libcurl knows, which it asks for.
// Connections and TLS sessions are kept for the whole run and reused by later
// calls from any thread; a dropped one is replaced and verified afresh. A GET
// that gets nothing back on a kept connection is sent once more on a new one,
// and a link found dead takes the host's other idle connections with it.
struct HttpResponse
{
    bool ok = false; // false: no answer at all (see error)
    // With ok false: the call's own limits ended it (body size, time, redirects),
    // not the network or the server.
    bool overLimit = false;
    QString error;      // why the request failed, for the log pane
    long status = 0;    // final status code of the redirect chain
    QByteArray body;    // body of the final response
    QByteArray charset; // charset declared by the final Content-Type, lower case, may be empty

    // The body decoded by the declared charset; UTF-8 when none is declared
    // (Utf8::decodeBody).
    QString text() const;

    // Why the answer cannot be used: the error when there was none, the status
    // when it is 400 or above; empty otherwise.
    QString failure() const;
};

// The limits of one call: on the whole call, on connecting (TLS included) and
// on a pause between two received bytes (each 0: none; without a whole-call
// limit only the others apply), and on the body, past which the call fails.
struct HttpLimits
{
    int timeoutMs = 0;
    int connectTimeoutMs = 0;
    int idleTimeoutMs = 0;
    qint64 maxBodyBytes = 0;
};

struct HttpRequest
{
    QString url;
    // Sent as it stands on every hop of the redirect chain whose host
    // cookiesMayGoTo allows; empty: no Cookie header.
    QByteArray cookieHeader;
    // The hosts, "name" or "name:port", that the Cookie header may go to.
    QStringList cookieHosts;
    HttpLimits limits{10000, 0, 0, 8 * 1024 * 1024};
    // Extra CA certificates (PEM) trusted besides the system's roots.
    QString caFile;
    // Checked while the transfer runs; when it turns true the request ends at once.
    const std::atomic_bool *abort = nullptr;
};

namespace HttpClient {

// A Cookie header longer than this is not sent: the call fails instead (libcurl
// refuses a request above 1 MB, and no server takes a header near that size).
constexpr int maxCookieHeaderBytes = 256 * 1024;

// A kept connection quiet this long is not trusted with a request: a link that
// died meanwhile (a Wi-Fi change, a NAT timeout, a laptop waking up) says
// nothing on it, and a request there would wait out its limit. A new
// connection resumes the TLS session, about two round trips; a repeated fetch,
// a check or the next picture within this time keeps the connection.
constexpr int keptQuietLimitSeconds = 5;

HttpResponse get(const HttpRequest &request);

// The requests at once, each with its own limits, cookies and abort flag. `done`
// runs on the calling thread as each ends, with the request's index; the call
// returns once every request has ended. Connections and TLS sessions outlive
// the call and serve later ones, whichever thread makes them.
void getAll(const QVector<HttpRequest> &requests,
            const std::function<void(int index, HttpResponse response)> &done);

// Whether a hop to `url` may carry the Cookie header: its scheme is https and
// its host and port are those of one of `hosts` (no port: 443), or its host is
// a subdomain of the domain that all of `hosts` share (two labels at least, not
// an IP address, not a public suffix such as com.cn or github.io) on a port
// that one of them uses. Names compare without case.
bool cookiesMayGoTo(const QString &url, const QStringList &hosts);

} // namespace HttpClient
