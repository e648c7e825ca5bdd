// Cost of the wave-table kernel per stereo output frame, looping over a stereo file of ten
// seconds at rates 1 and 0.7, against a plain loop of two linearly interpolated table reads
// per frame over the same tables. Goal: within 2× of the plain loop.

#include "framework/Common/Nodes/Playback/WaveTable/VLWaveTableDSPKernel.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Ten seconds at 44100 frames per second.
constexpr std::uint32_t kFileFrames = 441000;
constexpr std::uint32_t kCycle = 256;

// The frequency is in radians per sample, not hertz: 0.01 gives a period of about 628 samples, or
// 70 Hz at 44100.
std::vector<float> channelOf(double frequency) {
    std::vector<float> samples(kFileFrames);
    for (std::uint32_t i = 0; i < kFileFrames; ++i)
        samples[i] = static_cast<float>(std::sin(frequency * static_cast<double>(i)));
    return samples;
}

void BM_WaveTableKernel(benchmark::State& state) {
    // Benchmark arguments are integers, so the rate is passed times ten: 10 means 1.0 and 7 means
    // 0.7.
    const double rate = static_cast<double>(state.range(0)) / 10.0;
    VLWaveTableDSPKernel kernel;
    kernel.init(2, 44100);
    const auto left = channelOf(0.01), right = channelOf(0.013);
    const float* channels[] = {left.data(), right.data()};
    // The size counts samples over both channels, hence twice the frame count.
    kernel.setupAudioFileTable(2 * kFileFrames);
    kernel.loadAudioData(channels, 2, kFileFrames, 44100);
    kernel.endPoint.store(kFileFrames);
    // Loop points are in file frames and lie 1000 inside each end, a span of 439000 frames.
    kernel.loopStartPoint.store(1000);
    kernel.loopEndPoint.store(kFileFrames - 1000);
    kernel.loop.store(true);
    // The ramper and the stored rate get the same value, so both agree on the rate before the
    // kernel starts.
    kernel.rateRamper.setImmediate(static_cast<float>(rate));
    kernel.rate.store(rate);
    kernel.start();
    std::vector<float> outL(kCycle), outR(kCycle);
    AudioBufferList out;
    out.mNumberBuffers = 2;
    // One buffer per channel, its size in bytes: 256 floats of 4 bytes. The list only points into
    // outL and outR, so they must not be resized or destroyed while the kernel renders.
    out.mBuffers[0] = {1, kCycle * 4, outL.data()};
    out.mBuffers[1] = {1, kCycle * 4, outR.data()};
    kernel.setBuffer(&out);
    for (auto _ : state) {
        kernel.process(kCycle, 0);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    const double frames = static_cast<double>(state.iterations()) * kCycle;
    // The rate flag divides frames by elapsed time and the invert flag turns that into time per
    // frame.
    state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_WaveTableKernel)->Arg(10)->Arg(7)->ArgName("rate_x10");

// The reference: two linearly interpolated reads per frame, the position wrapping at the end.
void BM_TwoInterpolatedTableReads(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0)) / 10.0;
    const auto left = channelOf(0.01), right = channelOf(0.013);
    std::vector<float> outL(kCycle), outR(kCycle);
    double position = 0;
    // The last valid index, 440999. Keeping the position below it guarantees that index + 1 stays
    // inside the table.
    const double end = kFileFrames - 1;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kCycle; ++i) {
            // The position is never negative, so the cast rounds down: 1.4 gives index 1 and
            // fraction 0.4.
            const auto index = static_cast<std::size_t>(position);
            const float fraction = static_cast<float>(position - static_cast<double>(index));
            outL[i] = left[index] + (left[index + 1] - left[index]) * fraction;
            outR[i] = right[index] + (right[index + 1] - right[index]) * fraction;
            position += rate;
            // Subtracting the end instead of resetting to zero keeps the fractional part, so
            // 440999.3 continues at 0.3. One subtraction is enough because the rate is far smaller
            // than the table.
            if (position >= end) position -= end;
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    const double frames = static_cast<double>(state.iterations()) * kCycle;
    state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_TwoInterpolatedTableReads)->Arg(10)->Arg(7)->ArgName("rate_x10");

} // namespace
