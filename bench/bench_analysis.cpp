// Benchmarks of the analysis core on data built in memory: the whole analysis of a
// 500-value file, the reading of a 1000-line file, the extended analysis of a
// 100-value and a 500-value file (the latter also with 2000 replicates on 1 and on 4
// threads, beside a plain loop on as many), the same with the catalogue's fits, each
// catalogue entry alone, and the reading and reduction of a sub-daily series.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "draws.h"
#include "orvalia/analysis.h"
#include "orvalia/catalogue_analysis.h"
#include "orvalia/extended.h"
#include "orvalia/records.h"
#include "orvalia/sample.h"

namespace {

using orvalia::bench::gumbelFile;

constexpr std::uint64_t kSeed = 20240501;

void BM_AnalyzeData500Values(benchmark::State& state) {
    const std::string bytes = gumbelFile(500, kSeed);
    if (!orvalia::analyzeData(bytes).ok()) {
        state.SkipWithError("the generated 500-value file does not analyse");
        return;
    }
    for (auto _ : state) {
        auto result = orvalia::analyzeData(bytes);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 500);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_AnalyzeData500Values);

// The floor of the whole analysis: the same bytes parsed with std::from_chars,
// one number per line, and summed.
double fromCharsSum(const std::string& bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    double sum = 0;
    while (p < end) {
        double v = 0;
        const auto r = std::from_chars(p, end, v);
        sum += v;
        p = r.ptr;
        while (p < end && *p != '\n') ++p;
        ++p;
    }
    return sum;
}

void BM_FromChars500Values(benchmark::State& state) {
    const std::string bytes = gumbelFile(500, kSeed);
    for (auto _ : state) benchmark::DoNotOptimize(fromCharsSum(bytes));
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_FromChars500Values);

void BM_AnalyzeData40Values(benchmark::State& state) {
    const std::string bytes = gumbelFile(40, kSeed);
    for (auto _ : state) {
        auto result = orvalia::analyzeData(bytes);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_AnalyzeData40Values);

void BM_FromChars40Values(benchmark::State& state) {
    const std::string bytes = gumbelFile(40, kSeed);
    for (auto _ : state) benchmark::DoNotOptimize(fromCharsSum(bytes));
}
BENCHMARK(BM_FromChars40Values);

// The reading of the analysis alone, on the same 500 values, for comparison.
void BM_ReadSample500Lines(benchmark::State& state) {
    const std::string bytes = gumbelFile(500, kSeed);
    if (!orvalia::readSample(bytes).ok()) {
        state.SkipWithError("the generated 500-value file does not read");
        return;
    }
    for (auto _ : state) {
        auto sample = orvalia::readSample(bytes);
        benchmark::DoNotOptimize(sample);
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ReadSample500Lines);

// A 1000-line file as the program reads it: readSample parses and sums every line
// and only then refuses the file for holding more than 500 values. The benchmark
// checks that the refusal is that count (not an early stop at some line), so the
// time is that of reading all 1000 lines plus building the message.
void BM_ReadSample1000LinesRefused(benchmark::State& state) {
    const std::string bytes = gumbelFile(1000, kSeed);
    const auto check = orvalia::readSample(bytes);
    if (check.ok() || check.error().line != 0 ||
        check.error().message.find(std::to_string(orvalia::kMaxValues)) == std::string::npos) {
        state.SkipWithError("the 1000-line file is not refused for its count of values");
        return;
    }
    for (auto _ : state) {
        auto sample = orvalia::readSample(bytes);
        benchmark::DoNotOptimize(sample);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReadSample1000LinesRefused);

// The two reading primitives on the same 1000 lines: splitting into lines and the
// numeric prefix of each, without the sums and logarithms of readSample.
void BM_SplitAndParse1000Lines(benchmark::State& state) {
    const std::string bytes = gumbelFile(1000, kSeed);
    for (auto _ : state) {
        const auto lines = orvalia::splitLines(bytes);
        double sum = 0;
        for (const auto line : lines) sum += orvalia::parseLineValue(line).value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SplitAndParse1000Lines);

// The extended analysis (observed data, limits, fit with a 1000-replicate parametric
// bootstrap for each method) of an analysed file; the plain analysis is not timed.
// With the catalogue: every other entry's own 1000-replicate bootstrap beside it, on
// one thread, as --extended gives them.
void extendedAnalysis(benchmark::State& state, int values, bool withCatalogue = false) {
    const auto analysed = orvalia::analyzeData(gumbelFile(values, kSeed));
    if (!analysed.ok() || !analysed.value().complete()) {
        state.SkipWithError("the generated file does not give all three methods");
        return;
    }
    orvalia::ExtendedOptions options;
    options.replicates = 1000;
    for (auto _ : state) {
        auto extended = orvalia::analyzeExtended(analysed.value(), options);
        benchmark::DoNotOptimize(extended);
        if (!withCatalogue) continue;
        auto catalogue =
            orvalia::analyzeCatalogue(extended.value(), orvalia::catalogueOptions(options, 1));
        benchmark::DoNotOptimize(catalogue);
    }
    state.SetItemsProcessed(state.iterations() * options.replicates);
}

void BM_Extended100Values(benchmark::State& state) { extendedAnalysis(state, 100); }
BENCHMARK(BM_Extended100Values)->Unit(benchmark::kMillisecond);

void BM_Extended500Values(benchmark::State& state) { extendedAnalysis(state, 500); }
BENCHMARK(BM_Extended500Values)->Unit(benchmark::kMillisecond);

// The extended analysis of 500 values with 2000 replicates, the bootstrap on the
// number of threads given (the wall time: the work of the pool's threads included).
void extendedOnThreads(benchmark::State& state, unsigned threads) {
    const auto analysed = orvalia::analyzeData(gumbelFile(500, kSeed));
    if (!analysed.ok() || !analysed.value().complete()) {
        state.SkipWithError("the generated file does not give all three methods");
        return;
    }
    orvalia::ExtendedOptions options;
    options.replicates = 2000;
    options.threads = threads;
    for (auto _ : state) {
        auto extended = orvalia::analyzeExtended(analysed.value(), options);
        benchmark::DoNotOptimize(extended);
    }
    state.SetItemsProcessed(state.iterations() * options.replicates);
}

void BM_Extended500ValuesB2000Threads1(benchmark::State& state) { extendedOnThreads(state, 1); }
BENCHMARK(BM_Extended500ValuesB2000Threads1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Extended500ValuesB2000Threads4(benchmark::State& state) { extendedOnThreads(state, 4); }
BENCHMARK(BM_Extended500ValuesB2000Threads4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with every catalogue fit beside it, the three main methods' bootstrap and
// the catalogue's on the same number of threads.
void catalogueOnThreads(benchmark::State& state, unsigned threads) {
    const auto analysed = orvalia::analyzeData(gumbelFile(500, kSeed));
    if (!analysed.ok() || !analysed.value().complete()) {
        state.SkipWithError("the generated file does not give all three methods");
        return;
    }
    orvalia::ExtendedOptions options;
    options.replicates = 2000;
    options.threads = threads;
    for (auto _ : state) {
        auto extended = orvalia::analyzeExtended(analysed.value(), options);
        auto catalogue = orvalia::analyzeCatalogue(extended.value(),
                                                   orvalia::catalogueOptions(options, threads));
        benchmark::DoNotOptimize(extended);
        benchmark::DoNotOptimize(catalogue);
    }
    state.SetItemsProcessed(state.iterations() * options.replicates);
}

void BM_Catalogue500ValuesB2000Threads1(benchmark::State& state) { catalogueOnThreads(state, 1); }
BENCHMARK(BM_Catalogue500ValuesB2000Threads1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Catalogue500ValuesB2000Threads4(benchmark::State& state) { catalogueOnThreads(state, 4); }
BENCHMARK(BM_Catalogue500ValuesB2000Threads4)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the machine gives to 4 threads at the moment, interleaved with the rows above: 100
// million square roots summed, split evenly over the threads.
void squareRootsOnThreads(benchmark::State& state, int threads) {
    constexpr long kTotal = 100000000L;
    for (auto _ : state) {
        std::vector<double> sums(static_cast<std::size_t>(threads));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&sums, t, threads] {
                double sum = 0;
                for (long i = t; i < kTotal; i += threads) sum += std::sqrt(static_cast<double>(i));
                sums[static_cast<std::size_t>(t)] = sum;
            });
        for (auto& w : workers) w.join();
        benchmark::DoNotOptimize(sums);
    }
}

void BM_SquareRootsThreads1(benchmark::State& state) { squareRootsOnThreads(state, 1); }
BENCHMARK(BM_SquareRootsThreads1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SquareRootsThreads4(benchmark::State& state) { squareRootsOnThreads(state, 4); }
BENCHMARK(BM_SquareRootsThreads4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Catalogue100Values(benchmark::State& state) { extendedAnalysis(state, 100, true); }
BENCHMARK(BM_Catalogue100Values)->Unit(benchmark::kMillisecond);

void BM_Catalogue500Values(benchmark::State& state) { extendedAnalysis(state, 500, true); }
BENCHMARK(BM_Catalogue500Values)->Unit(benchmark::kMillisecond);

// The catalogue's share entry by entry: analyzeCatalogue of the one entry numbered by
// the argument (its place in the catalogue), 500 values, 1000 replicates, one thread,
// after an extended analysis that is not timed.
void BM_CatalogueEntry500Values(benchmark::State& state) {
    const auto analysed = orvalia::analyzeData(gumbelFile(500, kSeed));
    if (!analysed.ok() || !analysed.value().complete()) {
        state.SkipWithError("the generated file does not give all three methods");
        return;
    }
    orvalia::ExtendedOptions options;
    options.replicates = 1000;
    const auto extended = orvalia::analyzeExtended(analysed.value(), options);
    orvalia::CatalogueOptions catalogueOptions = orvalia::catalogueOptions(options, 1);
    const auto& entry = orvalia::catalogue()[static_cast<std::size_t>(state.range(0))];
    catalogueOptions.keys = {entry.key};
    state.SetLabel(entry.key);
    for (auto _ : state) {
        auto catalogue = orvalia::analyzeCatalogue(extended.value(), catalogueOptions);
        benchmark::DoNotOptimize(catalogue);
    }
}
BENCHMARK(BM_CatalogueEntry500Values)
    ->DenseRange(orvalia::kMethodCount, orvalia::kCatalogueSize - 1)
    ->Unit(benchmark::kMillisecond);

// 100 hydrological years of 15-minute values, as agencies publish them: some 3.5
// million lines "1900-10-01 00:15;23.457" under a header, 84 MB.
const std::string& subDailySeries() {
    static const std::string text = [] {
        std::string out = "# estacion: Prueba\nfecha;caudal (m3/s)\n";
        std::uint64_t state = kSeed;
        const int first = orvalia::dayNumber({1900, 10, 1});
        const int last = orvalia::dayNumber({2000, 10, 1});
        out.reserve(static_cast<std::size_t>(last - first) * 96 * 24);
        char line[64];
        for (int n = first; n < last; ++n) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const double base = 20 + static_cast<double>(state >> 40) / (1u << 24) * 30;
            const std::string date = orvalia::isoDate(n);
            for (int q = 0; q < 96; ++q) {
                const int length = std::snprintf(line, sizeof line, "%s %02d:%02d;%.3f\n",
                                                 date.c_str(), q / 4, q % 4 * 15, base + q * 0.01);
                out.append(line, static_cast<std::size_t>(length));
            }
        }
        return out;
    }();
    return text;
}

// Reading the series and reducing it to its annual maxima, the whole analysis after.
void BM_ReadAndReduceSubDailySeries(benchmark::State& state) {
    const std::string& bytes = subDailySeries();
    if (!orvalia::readRecord(bytes).ok()) {
        state.SkipWithError("the generated series does not read");
        return;
    }
    for (auto _ : state) {
        auto record = orvalia::readRecord(bytes);
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadAndReduceSubDailySeries)->Unit(benchmark::kMillisecond);

// Its floor: the same lines split, the value after the ";" read with std::from_chars
// and the largest kept, without dates, days or checks.
void BM_FromCharsFloorOfSubDailySeries(benchmark::State& state) {
    const std::string& bytes = subDailySeries();
    for (auto _ : state) {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        double largest = 0;
        while (p < end) {
            const char* const stop = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* const lineEnd = stop ? stop : end;
            const char* const sep = static_cast<const char*>(std::memchr(p, ';', lineEnd - p));
            double v = 0;
            if (sep) std::from_chars(sep + 1, lineEnd, v);
            largest = v > largest ? v : largest;
            p = lineEnd + 1;
        }
        benchmark::DoNotOptimize(largest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_FromCharsFloorOfSubDailySeries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
