/*
 * Runs helper processes, a relay and an HTTP/2 store, and talks to them through files in a
 * temporary folder for each object. A constructor starts the process and blocks until its port
 * file holds a number, so the object is ready once problem() is empty. Later counts and paths are
 * read afresh from logs the process writes there; only silence() uses its standard input and
 * output. Destructors end the process before the folder is removed.
 */
#include "tests/support/linkfaults.h"

#include "tests/support/fakestore.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

namespace {

// Waits for the port that a process writes into `path` once it listens.
quint16 waitForPort(const QString &path, QProcess *process, QString *problem)
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // A file that exists but is still empty reads as 0, which means not ready yet, so the
            // loop looks again.
            const quint16 port = static_cast<quint16>(file.readAll().trimmed().toUInt());
            if (port != 0)
                return port;
        }
        if (process->state() == QProcess::NotRunning) {
            *problem = QStringLiteral("%1 did not start: %2")
                           .arg(process->program(),
                                QString::fromLocal8Bit(process->readAllStandardError()));
            return 0;
        }
        QThread::msleep(50);
    }
    *problem = QStringLiteral("%1 did not listen within 20 s").arg(process->program());
    return 0;
}

// Counts line ends, so a last line still being written is left out; a file not yet created counts
// as 0.
int lineCount(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
}

// Asks first and kills only after 5 s without an end. Does nothing for a process that was never
// started.
void stop(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

} // namespace

Relay::Relay(quint16 target)
{
    // The folder is new for each object, so a port left by an earlier run cannot be read.
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    m_process.start(QStringLiteral("python3"),
                    {QStringLiteral(VARNICK_RELAY_PY), QStringLiteral("--target"),
                     QString::number(target), QStringLiteral("--rtt-ms"), QStringLiteral("0"),
                     QStringLiteral("--mbit"), QStringLiteral("10000"),
                     QStringLiteral("--port-file"), portFile, QStringLiteral("--commands")});
    m_port = waitForPort(portFile, &m_process, &m_problem);
}

Relay::~Relay()
{
    stop(&m_process);
}

// Waits for the reply, so the relay has handled the command before the test goes on. "silenced 3"
// gives 3; a reply without exactly two words, or with a second one that is no number, gives -1.
int Relay::silence()
{
    m_process.write("silence\n");
    if (!m_process.waitForBytesWritten(5000))
        return -1;
    // A reply may come in pieces, so the 5 s limit holds for each wait and not for the whole line.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(5000))
            return -1;
    }
    // "silenced N"
    const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
    bool ok = false;
    const int count = words.size() == 2 ? words.at(1).toInt(&ok) : -1;
    return ok ? count : -1;
}

int Relay::connections() const
{
    return lineCount(m_dir.filePath(QStringLiteral("port.connections")));
}

Http2Store::Http2Store(const QJsonObject &routes, int goawayAfter)
{
    QFile file(m_dir.filePath(QStringLiteral("routes.json")));
    // On failure the process is never started and the port stays 0, with the reason in problem().
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(routes).toJson()) < 0) {
        m_problem = QStringLiteral("cannot write %1").arg(file.fileName());
        return;
    }
    // Closing flushes the buffered routes to disk before the store starts.
    file.close();
    // The server's certificate and key are expected beside the CA file.
    const QString caDir = QFileInfo(FakeStore::caFile()).absolutePath();
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    QStringList arguments{QStringLiteral("--cert"),      caDir + QStringLiteral("/server.pem"),
                          QStringLiteral("--key"),       caDir + QStringLiteral("/server.key"),
                          QStringLiteral("--dir"),       m_dir.path(),
                          QStringLiteral("--port-file"), portFile};
    if (goawayAfter > 0)
        arguments << QStringLiteral("--goaway-after") << QString::number(goawayAfter);
    // Its first line names Debian's python3, where python3-h2 is installed.
    m_process.start(QStringLiteral(VARNICK_H2STORE_PY), arguments);
    m_port = waitForPort(portFile, &m_process, &m_problem);
    if (!m_problem.isEmpty())
        m_problem += QStringLiteral(" (scripts/install-deps.sh test installs python3-h2)");
}

Http2Store::~Http2Store()
{
    stop(&m_process);
}

QString Http2Store::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

// Each log line is a JSON object. The empty piece after the last line end is skipped, while a line
// without a path still adds an empty entry, so entries keep matching requests.
QStringList Http2Store::paths() const
{
    QStringList list;
    QFile log(m_dir.filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly))
        return list;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            list << QJsonDocument::fromJson(line).object().value(QLatin1String("path")).toString();
    }
    return list;
}

int Http2Store::connections() const
{
    return lineCount(m_dir.filePath(QStringLiteral("connections.log")));
}
