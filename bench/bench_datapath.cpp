#include "catalogue/datapath.h"

#include "bench/bench_workload.h"
#include "catalogue/productlist.h"

#include <benchmark/benchmark.h>

// One fetch's data path: four category answers of 1,000 products each to the
// sorted, filtered working list.

namespace {

constexpr int productsPerAnswer = 1000;

void BM_DataPath(benchmark::State &state)
{
    QString problem;
    const QVector<QByteArray> bodies = Workload::answers(productsPerAnswer, &problem);
    if (bodies.isEmpty()) {
        state.SkipWithError(qPrintable(problem));
        return;
    }
    qint64 bytes = 0;
    for (const QByteArray &body : bodies)
        bytes += body.size();

    DataPath::Choices choices;
    choices.include = true;
    choices.includeText = QStringLiteral("智能\n家用");
    choices.exclude = true;
    choices.excludeText = QStringLiteral("便携");
    choices.sortId = ProductList::ascendingId;

    int delivered = 0;
    int working = 0;
    for (auto _ : state) {
        ProductRows rows = DataPath::rowsFromBodies(bodies);
        delivered = rows.size();
        const ProductRows list = DataPath::workingList(std::move(rows), choices);
        benchmark::DoNotOptimize(list.constData());
        working = list.size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["body_KB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["kept_rows"] = delivered;
    state.counters["working_rows"] = working;
}

} // namespace

BENCHMARK(BM_DataPath)->Unit(benchmark::kMillisecond);
