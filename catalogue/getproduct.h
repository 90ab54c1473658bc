#pragma once

#include "base/httpclient.h"
#include "base/worker.h"
#include "catalogue/fetchedrows.h"

#include <QStringList>

#include <atomic>

// Fetches the trial products of the chosen categories on its own thread and
// hands them over once, through singal_product.
class GetProduct : public Worker
{
    Q_OBJECT

public:
    explicit GetProduct(const QStringList &choose_ids, const HttpLimits &limits = defaultLimits,
                        QObject *parent = nullptr);

    void stop() override;

    // Fetches every code at once into rows, in code order; says in the log what
    // each answer gave.
    void get_product(const QStringList &ids, FetchedRows *rows);

    // A slow store that keeps sending is served: the limits are on connecting
    // and on a pause without any byte, with a far higher ceiling on the whole.
    static constexpr int connectTimeoutMs = 15000;
    static constexpr int idleTimeoutMs = 15000;
    static constexpr int requestTimeoutMs = 300000;
    // Far above any real category answer; a longer body fails the category.
    static constexpr qint64 maxAnswerBytes = 64 * 1024 * 1024;
    static constexpr HttpLimits defaultLimits{requestTimeoutMs, connectTimeoutMs, idleTimeoutMs,
                                              maxAnswerBytes};

Q_SIGNALS:
    void singal_state(const QString &text);
    void singal_product(const ProductRows &rows);

protected:
    void run() override;

private:
    // Reads the answer of the nth category into rows and logs what it gave.
    void report(int n, const HttpResponse &response, FetchedRows *rows);

    const QStringList choose_ids;
    const HttpLimits m_limits;
    QByteArray m_cookieHeader;
    std::atomic_bool m_stopRequested{false};
};
