// The program's side of the link benchmarks (slowlink.py, deadlink.py): fetches
// and picture downloads as the window makes them, through whatever store.ini in
// the working directory names.
// Usage: varnick_bench_slowlink FETCHES CONNECTION_COUNTER PICTURE_URL...
//        varnick_bench_slowlink --steps CONNECTION_COUNTER
// The first runs FETCHES fetches of the four categories with the real fetch
// worker, one after the other, then fetches each picture on this (the
// interface) thread. The second reads one step a line from standard input,
// "fetch" or "picture URL", runs it and answers, until the input ends.
// CONNECTION_COUNTER is a file with a line per connection made so far. Prints
// one JSON object per step and line: {"fetch": n, "seconds": s, "rows": r,
// "connections": c, "failed": f, "errors": [...]} and {"picture": n, "clicked": epoch seconds,
// "seconds": s, "ok": bool, "connections": c, "error": text}, where
// connections is the count made by that step, failed the categories whose
// request failed and errors their lines in the log.
#include "app/storeaddress.h"
#include "base/httpclient.h"
#include "catalogue/getproduct.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

#include <iostream>
#include <string>

namespace {

int connectionsSoFar(const QString &counter)
{
    QFile file(counter);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
}

// As the preview asks for a picture (cataloguehandlers.cpp).
constexpr HttpLimits pictureLimits{10000, 0, 0, 8 * 1024 * 1024};

void print(const QJsonObject &line)
{
    QTextStream out(stdout);
    out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n';
    out.flush();
}

void fetch(int n, const QString &counter)
{
    const int before = connectionsSoFar(counter);
    GetProduct worker(QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("4")});
    int rows = -1;
    QJsonArray failed;
    QEventLoop loop;
    QObject::connect(&worker, &GetProduct::singal_product, &loop,
                     [&rows](const ProductRows &list) { rows = list.size(); });
    // "第 N 类商品信息获取失败：…"
    const QRegularExpression categoryFailed(QStringLiteral("^第 \\d+ 类商品信息获取失败"));
    QObject::connect(&worker, &GetProduct::singal_state, &loop,
                     [&failed, &categoryFailed](const QString &text) {
                         if (categoryFailed.match(text).hasMatch())
                             failed.append(text);
                     });
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    worker.start();
    loop.exec();
    worker.wait();
    print({{QStringLiteral("fetch"), n},
           {QStringLiteral("seconds"), clock.nsecsElapsed() / 1e9},
           {QStringLiteral("rows"), rows},
           {QStringLiteral("connections"), connectionsSoFar(counter) - before},
           {QStringLiteral("failed"), failed.size()},
           {QStringLiteral("errors"), failed}});
}

void picture(int n, const QString &url, const QString &counter)
{
    const int before = connectionsSoFar(counter);
    const double clicked = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response =
        HttpClient::get(StoreAddress::request(url, pictureLimits, nullptr));
    print({{QStringLiteral("picture"), n},
           {QStringLiteral("clicked"), clicked},
           {QStringLiteral("seconds"), clock.nsecsElapsed() / 1e9},
           {QStringLiteral("ok"), response.ok && response.status == 200},
           {QStringLiteral("connections"), connectionsSoFar(counter) - before},
           {QStringLiteral("error"), response.failure()}});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: varnick_bench_slowlink FETCHES CONNECTION_COUNTER "
                               "PICTURE_URL...\n"
                               "       varnick_bench_slowlink --steps CONNECTION_COUNTER\n";
        return 2;
    }
    const QString counter = args.at(2);

    if (args.at(1) == QLatin1String("--steps")) {
        int fetches = 0;
        int pictures = 0;
        for (std::string line; std::getline(std::cin, line);) {
            const QString step = QString::fromStdString(line).trimmed();
            if (step == QLatin1String("fetch"))
                fetch(++fetches, counter);
            else if (step.startsWith(QLatin1String("picture ")))
                picture(++pictures, step.mid(8).trimmed(), counter);
            else if (!step.isEmpty())
                print({{QStringLiteral("unknown"), step}});
        }
        return 0;
    }

    const int fetches = args.at(1).toInt();
    for (int n = 1; n <= fetches; ++n)
        fetch(n, counter);
    for (int n = 3; n < args.size(); ++n)
        picture(n - 2, args.at(n), counter);
    return 0;
}
