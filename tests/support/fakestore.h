#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <functional>

// The tests' side of the fake store that sandbox.sh starts (fakestore.py).
// Reads FAKESTORE_DIR, FAKESTORE_PORT and FAKESTORE_CA from the environment.
namespace FakeStore {

// "https://127.0.0.1:PORT"
QString origin();
// "127.0.0.1:PORT"
QString host();
// "localhost:PORT": the same store under a second host name, for cross-host redirects.
QString otherHost();
// "127.0.0.1:PORT2": the same store on a second port, which store.ini does not name.
QString otherPortHost();
// The test CA's certificate (PEM) that the store's certificate chains to.
QString caFile();

// A route's answer: the status, the Content-Type and the body.
QJsonObject
answer(const QString &body,
       const QString &contentType = QStringLiteral("application/javascript; charset=utf-8"),
       int status = 200);
// A route's HTML page in UTF-8.
QJsonObject page(const QString &body, int status = 200);

// Replaces routes.json as a whole; the store reads it on every request.
void setRoutes(const QJsonObject &routes);
// Puts a file into the store's directory, e.g. for a route's body_file.
void writeFile(const QString &name, const QByteArray &bytes);

struct Request
{
    QString method;
    QString path; // path and query as sent
    QString host; // the Host header
    QString cookie;
    bool hasCookie = false; // false: no Cookie header at all
    QString acceptLanguage; // the Accept-Language header, empty when none
    int port = 0;           // the client's: requests on one connection share it
};

// Every request the store has seen since the last clearRequests(), oldest first.
QVector<Request> requests();
// The connections the store has accepted since the last clearRequests().
int connections();
void clearRequests();
// Spins the event loop until done(requests()) holds or timeoutMs has passed;
// returns the last list read.
QVector<Request> waitForRequests(const std::function<bool(const QVector<Request> &)> &done,
                                 int timeoutMs);

} // namespace FakeStore
