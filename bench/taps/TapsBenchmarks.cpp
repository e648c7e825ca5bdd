// The spectrum tap's work per buffer against a plain FFTW loop doing the same transform
// and squared magnitudes, and the render thread's cost of feeding a node tap one cycle
// against copying the cycle's samples.

#include "platform/avfaudio/AVAudioNodeTap.hpp"
#include "platform/foundation/MagnitudeFFT.hpp"

#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::vector<float> signal(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(std::sin(0.05 * double(i)) * 0.5);
    return samples;
}

// The tap's per-buffer path: transform, scale, squared magnitudes, and the delegate's
// snapshot of the first 512 values as doubles.
void BM_SpectrumTapPerBuffer(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto input = signal(n);
    double sink = 0;
    auto fft = platform::MagnitudeFFT::create(n, 44100.0f, [&](platform::MagnitudeFFT&, const float* data,
                                                               std::size_t count) {
        std::vector<double> snapshot(data, data + std::min<std::size_t>(count, 512));
        sink += snapshot[1];
    });
    for (auto _ : state) {
        fft->computeWithBuffer(input.data(), n);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpectrumTapPerBuffer)->Arg(512)->Arg(1024)->Arg(4096);

// The plain loop: one FFTW real transform and the scaled squared magnitudes of n/2 bins.
void BM_PlainFFTWPerBuffer(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    float* in = fftwf_alloc_real(static_cast<std::size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    const auto input = signal(static_cast<std::size_t>(n));
    std::vector<float> magnitudes(static_cast<std::size_t>(n / 2));
    const float scale = 10.0f / (2.0f * static_cast<float>(n));
    for (auto _ : state) {
        std::memcpy(in, input.data(), sizeof(float) * static_cast<std::size_t>(n));
        fftwf_execute(plan);
        for (int k = 0; k < n / 2; ++k) {
            const float re = out[k][0] * scale;
            const float im = out[k][1] * scale;
            magnitudes[static_cast<std::size_t>(k)] = re * re + im * im;
        }
        benchmark::DoNotOptimize(magnitudes.data());
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainFFTWPerBuffer)->Arg(512)->Arg(1024)->Arg(4096);

// The render thread's side of a node tap for one stereo cycle. Every 16 cycles the
// clock stops until the tap thread has delivered them, so each timed cycle is copied.
void BM_NodeTapFeedPerCycle(benchmark::State& state) {
    const auto frames = static_cast<AVAudioFrameCount>(state.range(0));
    std::atomic<std::uint64_t> delivered{0};
    auto tap = platform::NodeTap::start(*AVAudioFormat::standardFormat(44100, 2), frames, 4096,
                                        [&](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime&) {
                                            delivered.fetch_add(buffer->frameLength());
                                        });
    std::vector<float> left(frames, 0.25f), right(frames, -0.25f);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    list.mBuffers[0] = {1, frames * 4, left.data()};
    list.mBuffers[1] = {1, frames * 4, right.data()};
    AVAudioFramePosition time = 0;
    std::uint64_t pushed = 0;
    for (auto _ : state) {
        tap->push(list, frames, time, 0);
        time += frames;
        if (++pushed % 16 == 0) {
            state.PauseTiming();
            while (delivered.load() < pushed * frames) std::this_thread::yield();
            state.ResumeTiming();
        }
    }
    tap->stop();
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["dropped"] = static_cast<double>(tap->droppedCycleCount());
}
BENCHMARK(BM_NodeTapFeedPerCycle)->Arg(256);

// Copying the same cycle's two channels.
void BM_CycleCopy(benchmark::State& state) {
    const auto frames = static_cast<std::size_t>(state.range(0));
    std::vector<float> left(frames, 0.25f), right(frames, -0.25f), a(frames), b(frames);
    for (auto _ : state) {
        std::memcpy(a.data(), left.data(), frames * sizeof(float));
        std::memcpy(b.data(), right.data(), frames * sizeof(float));
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_CycleCopy)->Arg(256);

} // namespace

BENCHMARK_MAIN();
