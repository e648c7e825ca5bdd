// Cost of the RMS module per sample against a plain loop of the same arithmetic, and of the
// amplitude tracker's kernel per channel-sample at 256-frame stereo buffers.

#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTrackerDSPKernel.hpp"
#include "platform/soundpipe/sp_rms.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t kFrames = 256;

std::vector<float> sine() {
    std::vector<float> x(kFrames);
    for (std::uint32_t f = 0; f < kFrames; ++f) x[f] = 0.5f * std::sin(0.05f * static_cast<float>(f));
    return x;
}

void BM_SpRmsPerSample(benchmark::State& state) {
    const auto in = sine();
    std::vector<float> out(kFrames);
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_rms* rms = nullptr;
    sp_rms_create(&rms);
    sp_rms_init(sp, rms);
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) sp_rms_compute(sp, rms, &in[f], &out[f]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    sp_rms_destroy(&rms);
    sp_destroy(&sp);
}
BENCHMARK(BM_SpRmsPerSample);

// The module's arithmetic written out: one-pole power smoothing, flush, square root.
void BM_PlainRmsLoopPerSample(benchmark::State& state) {
    const auto in = sine();
    std::vector<float> out(kFrames);
    const double b = 2.0 - std::cos(2.0 * 3.141592653589793 * 10.0 / 44100.0);
    const double c2 = b - std::sqrt(b * b - 1.0);
    const double c1 = 1.0 - c2;
    double q = 0.0;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            const double x = in[f];
            q = c1 * x * x + c2 * q;
            if (q < 1e-30) q = 0.0;
            out[f] = static_cast<float>(std::sqrt(q));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainRmsLoopPerSample);

// The tracker's kernel in RMS mode, stereo, in place; items are channel-samples.
void BM_AmplitudeTrackerKernel(benchmark::State& state) {
    VLAmplitudeTrackerDSPKernel kernel;
    kernel.init(2, 44100.0);
    kernel.setMode(static_cast<std::int32_t>(state.range(0)));
    std::vector<float> left = sine(), right = sine();
    AudioBufferList list{};
    list.mNumberBuffers = 2;
    list.mBuffers[0].mData = left.data();
    list.mBuffers[1].mData = right.data();
    kernel.setBuffers(&list, &list);
    AudioTimeStamp t{};
    for (auto _ : state) {
        kernel.processWithEvents(&t, kFrames, nullptr);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 2);
}
BENCHMARK(BM_AmplitudeTrackerKernel)->Arg(0)->Arg(2)->ArgName("mode");

} // namespace
