// Writes the answers that the data-path benchmarks read, as files 3, 1, 2 and 4.
// Usage: varnick_bench_answers FOLDER [PRODUCTS_PER_CATEGORY]
#include "bench/bench_workload.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int products = args.size() > 2 ? args.at(2).toInt() : 1000;
    if (args.size() < 2 || products <= 0) {
        QTextStream(stderr) << "usage: varnick_bench_answers FOLDER [PRODUCTS_PER_CATEGORY]\n";
        return 1;
    }
    const Expected<void> written = Workload::writeAnswers(args.at(1), products);
    if (!written) {
        QTextStream(stderr) << written.reason() << '\n';
        return 1;
    }
    return 0;
}
