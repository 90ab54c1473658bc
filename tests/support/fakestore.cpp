/*
 * Steers a store server that runs apart from the test and reports what reached it. The two meet in
 * one directory named by the environment: routes and other files are written there for the server,
 * and its request and connection logs are read back. No state is kept here, so paths, ports and
 * logs are looked up anew on use. A test that counts requests clears the logs first, then acts,
 * then reads or waits.
 */
#include "tests/support/fakestore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTest>

namespace {

QString environment(const char *name)
{
    // Unset and empty are treated alike, so callers never build a path or an address from an empty
    // value.
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        qFatal("%s is not set: run this test through ctest, which starts the fake store", name);
    return value;
}

QString storeDir()
{
    return environment("FAKESTORE_DIR");
}

QString storePath(const QString &name)
{
    return QDir(storeDir()).filePath(name);
}

void writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile puts the bytes in a temporary file and renames it on commit, so a reader of the
    // path finds the old content or the new, not half of it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qFatal("cannot write %s", qPrintable(path));
}

FakeStore::Request parseRequest(const QByteArray &line)
{
    // A line that is not a JSON object gives an empty one, and so a request with empty texts and
    // port 0.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    FakeStore::Request request;
    request.method = object.value(QLatin1String("method")).toString();
    request.path = object.value(QLatin1String("path")).toString();
    request.host = object.value(QLatin1String("host")).toString();
    const QJsonValue cookie = object.value(QLatin1String("cookie"));
    // An empty cookie string still counts as a cookie; a missing or null member does not.
    request.hasCookie = cookie.isString();
    request.cookie = cookie.toString();
    request.acceptLanguage = object.value(QLatin1String("accept_language")).toString();
    request.port = object.value(QLatin1String("port")).toInt();
    return request;
}

} // namespace

namespace FakeStore {

QString origin()
{
    return QStringLiteral("https://") + host();
}

QString host()
{
    return QStringLiteral("127.0.0.1:") + environment("FAKESTORE_PORT");
}

QString otherHost()
{
    return QStringLiteral("localhost:") + environment("FAKESTORE_PORT");
}

QString otherPortHost()
{
    return QStringLiteral("127.0.0.1:") + environment("FAKESTORE_SECOND_PORT");
}

QString caFile()
{
    return environment("FAKESTORE_CA");
}

QJsonObject answer(const QString &body, const QString &contentType, int status)
{
    return QJsonObject{
        {QStringLiteral("status"), status},
        {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Content-Type"), contentType}}},
        {QStringLiteral("body"), body}};
}

QJsonObject page(const QString &body, int status)
{
    return answer(body, QStringLiteral("text/html; charset=utf-8"), status);
}

void setRoutes(const QJsonObject &routes)
{
    // The file is replaced whole, so routes from an earlier call are gone unless passed again.
    writeWhole(storePath(QStringLiteral("routes.json")), QJsonDocument(routes).toJson());
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    writeWhole(storePath(name), bytes);
}

QVector<Request> requests()
{
    QVector<Request> list;
    QFile log(storePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly))
        return list;
    // A line without its line feed is still being written.
    const QByteArray text = log.readAll();
    // With "a\nb" the last line feed is at 1, so end is 2 and only "a" is parsed; with no line
    // feed, -1 + 1 keeps nothing.
    const int end = text.lastIndexOf('\n') + 1;
    for (const QByteArray &line : text.left(end).split('\n')) {
        if (!line.trimmed().isEmpty())
            list.append(parseRequest(line));
    }
    return list;
}

int connections()
{
    QFile log(storePath(QStringLiteral("connections.log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<int>(log.readAll().count('\n'));
}

void clearRequests()
{
    for (const QString &name :
         {QStringLiteral("requests.log"), QStringLiteral("connections.log")}) {
        QFile log(storePath(name));
        // The store appends, so truncating in place never loses a later line.
        if (log.exists() && !log.resize(0))
            qFatal("cannot clear %s", qPrintable(log.fileName()));
    }
}

QVector<Request> waitForRequests(const std::function<bool(const QVector<Request> &)> &done,
                                 int timeoutMs)
{
    // On timeout the last list read is returned all the same, so the caller must check it.
    const QDeadlineTimer deadline(timeoutMs);
    QVector<Request> list = requests();
    while (!done(list) && !deadline.hasExpired()) {
        QTest::qWait(50);
        list = requests();
    }
    return list;
}

} // namespace FakeStore
