/*
 * Times the work from raw answer bodies to the finished list, with the bodies made once before the
 * timed loop and read again in each round. The rows are built anew every round because workingList
 * takes them by move. The row counters keep the last round's sizes.
 */
#include "bench/bench_workload.h"
#include "catalogue/productlist.h"
#include "tests/support/catalogue.h"

#include <benchmark/benchmark.h>

// One fetch's data path: an answer of 1,000 products for each category to the
// sorted, filtered working list (the fetch's reading of each answer, then
// ProductList::workingList).

namespace {

constexpr int productsPerAnswer = 1000;

void BM_DataPath(benchmark::State &state)
{
    const Expected<QVector<QByteArray>> answers = Workload::answers(productsPerAnswer);
    if (!answers) {
        state.SkipWithError(qPrintable(answers.reason()));
        return;
    }
    const QVector<QByteArray> &bodies = *answers;
    qint64 bytes = 0;
    for (const QByteArray &body : bodies)
        bytes += body.size();

    FormSettings settings;
    settings.includeSwitch = Qt::Checked;
    settings.includeKeywords = QStringLiteral("智能\n家用");
    settings.excludeSwitch = Qt::Checked;
    settings.excludeKeywords = QStringLiteral("便携");
    settings.sortId = ProductList::ascendingId;

    int delivered = 0;
    int working = 0;
    for (auto _ : state) {
        ProductRows rows = TestCatalogue::rowsFromBodies(bodies);
        // Read before the move below, after which the size of rows can no longer be relied on.
        delivered = rows.size();
        const ProductRows list = ProductList::workingList(std::move(rows), settings);
        benchmark::DoNotOptimize(list.constData());
        working = list.size();
    }
    // bytes is the size of one round's input, so the total is that times the rounds run.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["body_KB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["kept_rows"] = delivered;
    state.counters["working_rows"] = working;
}

} // namespace

BENCHMARK(BM_DataPath)->Unit(benchmark::kMillisecond);
