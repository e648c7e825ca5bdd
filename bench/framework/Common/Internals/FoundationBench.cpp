#include "framework/Common/Internals/Taper.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"

#include <benchmark/benchmark.h>

// A disabled log call: one flag test, no text built.
static void BM_VLLogWhileDisabled(benchmark::State& state) {
    VLSettings::setEnableLogging(false);
    double value = 440.0;
    for (auto _ : state) {
        VLLog("frequency", value, "gain", 0.5);
        benchmark::DoNotOptimize(value);
    }
    VLSettings::setEnableLogging(true);
}
BENCHMARK(BM_VLLogWhileDisabled);

// Mapping a normalized control value through each curve, as every knob movement does.
static void BM_DenormalizedTaper(benchmark::State& state) {
    const double taper = static_cast<double>(state.range(0));
    double x = 0;
    for (auto _ : state) {
        x += 0.001;
        if (x > 1) x = 0;
        benchmark::DoNotOptimize(denormalized(x, 20, 20000, taper));
    }
}
BENCHMARK(BM_DenormalizedTaper)->Arg(0)->Arg(1)->Arg(3);
