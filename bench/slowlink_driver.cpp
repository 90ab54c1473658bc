// The program's side of the slow-link benchmark (slowlink.py): fetches and
// picture downloads as the window makes them, through whatever store.ini in the
// working directory names.
// Usage: varnick_bench_slowlink FETCHES CONNECTION_COUNTER PICTURE_URL...
// Runs FETCHES fetches of the four categories with the real fetch worker, one
// after the other, then fetches each picture on this (the interface) thread.
// CONNECTION_COUNTER is a file with a line per connection made so far. Prints
// one JSON object per line: {"fetch": n, "seconds": s, "rows": r,
// "connections": c} and {"picture": n, "clicked": epoch seconds, "seconds": s,
// "ok": bool, "connections": c}, where connections is the count made by that step.
#include "app/storeaddress.h"
#include "base/httpclient.h"
#include "catalogue/getproduct.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>

namespace {

int connectionsSoFar(const QString &counter)
{
    QFile file(counter);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
}

// As the preview asks for a picture (cataloguehandlers.cpp).
constexpr HttpLimits pictureLimits{10000, 0, 0, 8 * 1024 * 1024};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream out(stdout);
    if (args.size() < 3) {
        QTextStream(stderr)
            << "usage: varnick_bench_slowlink FETCHES CONNECTION_COUNTER PICTURE_URL...\n";
        return 2;
    }
    const int fetches = args.at(1).toInt();
    const QString counter = args.at(2);

    for (int n = 1; n <= fetches; ++n) {
        const int before = connectionsSoFar(counter);
        GetProduct fetch(QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2"),
                                     QStringLiteral("4")});
        int rows = -1;
        QEventLoop loop;
        QObject::connect(&fetch, &GetProduct::singal_product, &loop,
                         [&rows](const ProductRows &list) { rows = list.size(); });
        QObject::connect(&fetch, &QThread::finished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        fetch.start();
        loop.exec();
        fetch.wait();
        const double seconds = clock.nsecsElapsed() / 1e9;
        out << QStringLiteral(
                   "{\"fetch\": %1, \"seconds\": %2, \"rows\": %3, \"connections\": %4}\n")
                   .arg(n)
                   .arg(seconds, 0, 'f', 4)
                   .arg(rows)
                   .arg(connectionsSoFar(counter) - before);
        out.flush();
    }

    for (int n = 3; n < args.size(); ++n) {
        const int before = connectionsSoFar(counter);
        const double clicked = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        QElapsedTimer clock;
        clock.start();
        const HttpResponse response =
            HttpClient::get(StoreAddress::request(args.at(n), pictureLimits, nullptr));
        const double seconds = clock.nsecsElapsed() / 1e9;
        out << QStringLiteral("{\"picture\": %1, \"clicked\": %2, \"seconds\": %3, \"ok\": %4, "
                              "\"connections\": %5}\n")
                   .arg(n - 2)
                   .arg(clicked, 0, 'f', 3)
                   .arg(seconds, 0, 'f', 4)
                   .arg(response.ok && response.status == 200 ? QStringLiteral("true")
                                                              : QStringLiteral("false"))
                   .arg(connectionsSoFar(counter) - before);
        out.flush();
    }
    return 0;
}
