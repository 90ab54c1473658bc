// BM_Simdjson_Visit: the floor for reading the answers. simdjson On-Demand
// visits every product of the same bytes as BM_DataPath_Filtered and reads all
// seven members that the fetch reads, building nothing.
#include "bench/bench_workload.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string_view>
#include <vector>

namespace {

using namespace simdjson;

// A number or a text, as productId and totalCopyNumSum come.
error_code readScalar(ondemand::value value, size_t *sum)
{
    ondemand::json_type type;
    if (const error_code error = value.type().get(type))
        return error;
    std::string_view text;
    if (type == ondemand::json_type::string) {
        if (const error_code error = value.get_string().get(text))
            return error;
    } else {
        text = value.raw_json_token();
    }
    *sum += text.size();
    return SUCCESS;
}

// The JSON text inside the JSONP wrapper is read where it lies in the padded
// body; sum gathers the sizes of what is read, so nothing is skipped.
error_code visit(const padded_string &body, ondemand::parser &parser, size_t *products, size_t *sum)
{
    const std::string_view bytes(body.data(), body.size());
    const size_t first = bytes.find('{');
    const size_t last = bytes.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first)
        return TAPE_ERROR;
    const padded_string_view json(body.data() + first, last + 1 - first,
                                  body.size() - first + SIMDJSON_PADDING);
    ondemand::document doc;
    if (const error_code error = parser.iterate(json).get(doc))
        return error;
    ondemand::array list;
    if (const error_code error = doc["data"]["productBriefInfoDTOList"].get_array().get(list))
        return error;
    for (auto element : list) {
        ondemand::object product;
        if (const error_code error = element.get_object().get(product))
            return error;
        int64_t applyId = 0;
        std::string_view name, price, sellPoint, picture;
        ondemand::value id, copies;
        error_code error = product["applyId"].get_int64().get(applyId);
        if (!error)
            error = product["productId"].get(id);
        if (!error)
            error = readScalar(id, sum);
        if (!error)
            error = product["productName"].get_string().get(name);
        if (!error)
            error = product["refPrice"].get_string().get(price);
        if (!error)
            error = product["totalCopyNumSum"].get(copies);
        if (!error)
            error = readScalar(copies, sum);
        if (!error)
            error = product["sellPoint"].get_string().get(sellPoint);
        if (!error)
            error = product["productImg400"].get_string().get(picture);
        if (error)
            return error;
        *sum += static_cast<size_t>(applyId) + name.size() + price.size() + sellPoint.size() +
                picture.size();
        ++*products;
    }
    return SUCCESS;
}

void BM_Simdjson_Visit(benchmark::State &state)
{
    const Expected<QVector<QByteArray>> read = Workload::answers(static_cast<int>(state.range(0)));
    if (!read) {
        state.SkipWithError(qPrintable(read.reason()));
        return;
    }
    const QVector<QByteArray> &answers = *read;
    // simdjson reads past the end of its input: each body gets a padded copy once.
    std::vector<padded_string> bodies;
    for (const QByteArray &answer : answers)
        bodies.emplace_back(answer.constData(), static_cast<size_t>(answer.size()));

    ondemand::parser parser;
    size_t products = 0;
    for (auto _ : state) {
        products = 0;
        size_t sum = 0;
        for (const padded_string &body : bodies) {
            if (const error_code error = visit(body, parser, &products, &sum)) {
                state.SkipWithError(error_message(error));
                return;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["products"] = static_cast<double>(products);
}

} // namespace

BENCHMARK(BM_Simdjson_Visit)->Arg(1000)->Unit(benchmark::kMillisecond);
