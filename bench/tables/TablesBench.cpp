// Costs of the tables: a tuning-table rebuild, a note look-up as the MIDI and render
// threads make it, and generating wave tables.

#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Internals/VLTuningTable.hpp"

#include <benchmark/benchmark.h>

static void BM_TuningTableRebuild(benchmark::State& state) {
    VLTuningTable table;
    table.thirtyOneEqualTemperament();
    for (auto _ : state) {
        // The rebuild is repeated on the same 31-note tuning, which was set once before timing, so
        // the tuning's own setup is not counted.
        table.updateTuningTableFromMasterSet();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TuningTableRebuild);

static void BM_TuningTableFrequencyLookup(benchmark::State& state) {
    const VLTuningTable table;
    int note = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.frequency(note));
        // Stepping by 7, which shares no factor with 128, visits all 128 note numbers before
        // repeating: 0, 7, up to 126, then 133 & 127 = 5.
        note = (note + 7) & 127;
    }
}
BENCHMARK(BM_TuningTableFrequencyLookup);

static void BM_TableGenerate(benchmark::State& state) {
    const auto type = static_cast<VLTableType>(state.range(0));
    for (auto _ : state) {
        // Built inside the loop, so each iteration pays for constructing and destroying the table
        // as well as for filling it.
        VLTable table(type);
        benchmark::DoNotOptimize(table.content().data());
    }
}
BENCHMARK(BM_TableGenerate)->Arg(static_cast<int>(VLTableType::sine))->Arg(static_cast<int>(VLTableType::triangle))
    ->Arg(static_cast<int>(VLTableType::noise));

static void BM_TableAdditiveSawtooth(benchmark::State& state) {
    // Built once, so the loop times only the sawtooth call.
    VLTable table(VLTableType::zero);
    const auto harmonics = static_cast<int>(state.range(0));
    for (auto _ : state) {
        table.sawtooth(harmonics, true);
        benchmark::DoNotOptimize(table.content().data());
    }
}
BENCHMARK(BM_TableAdditiveSawtooth)->Arg(8)->Arg(64);
