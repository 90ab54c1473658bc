#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Faults of the link and of the store for the HTTP client's tests, each a
// process of its own that ends with its object.

// A relay (bench/relay.py, no delay) between the client and a port of this
// machine, which can make every connection open through it die without a word,
// as a Wi-Fi change or a NAT timeout leaves kept connections, while new ones work.
class Relay
{
public:
    explicit Relay(quint16 target);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    // Empty once it listens; why not otherwise.
    QString problem() const { return m_problem; }
    quint16 port() const { return m_port; }
    // Silences every connection open now; how many, or -1 when it did not answer.
    int silence();
    // The connections it has accepted so far.
    int connections() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_problem;
    quint16 m_port = 0;
};

// The HTTP/2 store (tests/support/h2store.py) with the test CA's certificate,
// serving `routes` (its routes.json) from a folder of its own.
class Http2Store
{
public:
    // goawayAfter > 0: each connection answers that many streams, then says GOAWAY.
    explicit Http2Store(const QJsonObject &routes, int goawayAfter = 0);
    ~Http2Store();
    Http2Store(const Http2Store &) = delete;
    Http2Store &operator=(const Http2Store &) = delete;

    QString problem() const { return m_problem; }
    quint16 port() const { return m_port; }
    // "https://127.0.0.1:PORT"
    QString origin() const;
    // The paths of the requests it has seen, in order.
    QStringList paths() const;
    // The connections it has accepted.
    int connections() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_problem;
    quint16 m_port = 0;
};
