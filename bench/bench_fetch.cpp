// BM_DataPath_Filtered and BM_DataPath_SortAll: one fetch as the user runs it,
// from the answers to the working list. Arguments: the sort id (-2 ascending,
// -3 descending) and the products per category; per_row is the time per
// kept row (applyId 0), which stays flat while the path is linear.
#include "bench/bench_workload.h"

#include <benchmark/benchmark.h>

namespace {

void run(benchmark::State &state, const Workload::Form &form)
{
    const Expected<QVector<QByteArray>> answers =
        Workload::answers(static_cast<int>(state.range(1)));
    if (!answers) {
        state.SkipWithError(qPrintable(answers.reason()));
        return;
    }
    const QVector<QByteArray> &bodies = *answers;
    qint64 bytes = 0;
    for (const QByteArray &body : bodies)
        bytes += body.size();
    const int kept = Workload::fetch(bodies, Workload::sortAll(-1)).size();

    int working = 0;
    for (auto _ : state) {
        const ProductRows list = Workload::fetch(bodies, form);
        benchmark::DoNotOptimize(list.constData());
        working = list.size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["kept_rows"] = kept;
    state.counters["working_rows"] = working;
    // CPU seconds per kept row.
    state.counters["per_row"] = benchmark::Counter(
        kept, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DataPath_Filtered(benchmark::State &state)
{
    run(state, Workload::filtered(static_cast<int>(state.range(0))));
}

void BM_DataPath_SortAll(benchmark::State &state)
{
    run(state, Workload::sortAll(static_cast<int>(state.range(0))));
}

void sizes(benchmark::internal::Benchmark *bench)
{
    bench->ArgsProduct({{-2, -3}, {1000, 2000, 4000, 8000, 16000}});
    bench->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_DataPath_Filtered)->Apply(sizes);
BENCHMARK(BM_DataPath_SortAll)->Apply(sizes);
