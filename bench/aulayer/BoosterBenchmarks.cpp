/*
 * Five benchmarks apply gains to two-channel buffers of constant input and count channel-samples,
 * so a stereo frame is two items and their figures can be set side by side. Two are plain loops
 * that do the gain arithmetic directly, one with fixed gains and one with moving gains. The other
 * three drive a booster kernel through its base class: set parameters, then in each cycle hand
 * over the buffers, process, and advance the time stamp by the frames rendered. That advance
 * matters, because the gliding benchmark picks its moments from the time stamp and the event
 * benchmark dates its events by it.
 */
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"
#include "framework/core/VLDSPBase.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

// The booster kernel per sample against a plain gain loop over the same buffers, at rest
// and while its gains glide, and the render loop's event splitting with 1, 8 and 64 events
// per cycle.

namespace {

// The vectors own the samples and the buffer lists only point into them, so a copy's lists would
// still refer to the original's memory. Each list entry is one channel of 4-byte floats: 256
// frames make 1024 bytes.
struct StereoBuffers {
    explicit StereoBuffers(std::uint32_t frames)
        : in(2, std::vector<float>(frames, 0.5f)), out(2, std::vector<float>(frames, 0.0f)) {
        inList.mNumberBuffers = outList.mNumberBuffers = 2;
        for (std::uint32_t c = 0; c < 2; ++c) {
            inList.mBuffers[c] = {1, frames * 4, in[c].data()};
            outList.mBuffers[c] = {1, frames * 4, out[c].data()};
        }
    }
    std::vector<std::vector<float>> in, out;
    AudioBufferList inList, outList;
};

void BM_PlainGainLoop(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    StereoBuffers b(frames);
    const float left = 1.5f, right = 0.75f;
    for (auto _ : state) {
        for (std::uint32_t c = 0; c < 2; ++c) {
            const float gain = c == 0 ? left : right;
            const float* src = b.in[c].data();
            float* dst = b.out[c].data();
            for (std::uint32_t f = 0; f < frames; ++f) dst[f] = src[f] * gain;
        }
        // These two calls make the output count as observed, so the compiler cannot drop the
        // stores although each pass writes the same values.
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames * 2);
}
BENCHMARK(BM_PlainGainLoop)->Arg(64)->Arg(256)->Arg(1024);

void BM_BoosterKernel(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    StereoBuffers b(frames);
    std::unique_ptr<VLDSPBase> kernel(createBoosterDSP(2, 44100.0));
    // The same gains as the plain loop, set once before timing. With no events passed either, the
    // kernel has nothing to change while it is measured.
    kernel->setParameter(VLBoosterDSP::leftGain, 1.5f, true);
    kernel->setParameter(VLBoosterDSP::rightGain, 0.75f, true);
    AudioTimeStamp ts;
    for (auto _ : state) {
        kernel->setBuffers(&b.inList, &b.outList);
        kernel->processWithEvents(&ts, frames, nullptr);
        ts.mSampleTime += frames;
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames * 2);
}
BENCHMARK(BM_BoosterKernel)->Arg(64)->Arg(256)->Arg(1024);

void BM_BoosterKernelRamping(benchmark::State& state) {
    const std::uint32_t frames = 256;
    StereoBuffers b(frames);
    std::unique_ptr<VLDSPBase> kernel(createBoosterDSP(2, 44100.0));
    // The duration is set before the first gain change, so that the first glide already uses it.
    kernel->setParameter(VLBoosterDSP::rampDuration, 1.0f, false);
    kernel->setParameter(VLBoosterDSP::rampType, static_cast<float>(state.range(0)), false);
    AudioTimeStamp ts;
    float target = 2.0f;
    for (auto _ : state) {
        // True for one cycle in each second of samples, whatever the offset. Cycles starting at 0
        // and at 44288 (remainder 188) pass, while 44032, just before the second is full, does
        // not. The target then flips, so a new one-second glide begins as the last one ends.
        if (static_cast<std::int64_t>(ts.mSampleTime) % 44100 < frames) {
            target = target == 2.0f ? 0.5f : 2.0f;
            kernel->setParameter(VLBoosterDSP::leftGain, target, false);
            kernel->setParameter(VLBoosterDSP::rightGain, target, false);
        }
        kernel->setBuffers(&b.inList, &b.outList);
        kernel->processWithEvents(&ts, frames, nullptr);
        ts.mSampleTime += frames;
        benchmark::DoNotOptimize(b.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * frames * 2);
}
BENCHMARK(BM_BoosterKernelRamping)->Arg(0)->Arg(1)->Arg(3);

// The plain form of the linear glide above: each side's gain moves along a straight line over
// one second, read every 8 frames as the kernel's ramps step, in the ramps' double precision.
void BM_PlainGlidingGainLoop(benchmark::State& state) {
    const std::uint32_t frames = 256;
    StereoBuffers b(frames);
    std::int64_t t = 0;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < frames; f += 8, t += 8) {
            // At t = 17640, x is 0.4, so the left gain is 0.5 + 1.5 * 0.4 = 1.1 and the right is
            // 2.0 - 1.5 * 0.4 = 1.4. After a full second x returns to 0 and both lines start
            // again.
            const double x = static_cast<double>(t % 44100) / 44100.0;
            const float gains[2] = {static_cast<float>(0.5 + (2.0 - 0.5) * x), static_cast<float>(2.0 + (0.5 - 2.0) * x)};
            for (std::uint32_t c = 0; c < 2; ++c) {
                const float gain = gains[c];
                const float* src = b.in[c].data();
                float* dst = b.out[c].data();
                // Stays within the buffer because 256 is a multiple of 8.
                for (std::uint32_t i = f; i < f + 8; ++i) dst[i] = src[i] * gain;
            }
        }
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames * 2);
}
BENCHMARK(BM_PlainGlidingGainLoop);

void BM_EventSplitting(benchmark::State& state) {
    const std::uint32_t frames = 256;
    const auto count = static_cast<std::size_t>(state.range(0));
    StereoBuffers b(frames);
    std::unique_ptr<VLDSPBase> kernel(createBoosterDSP(2, 44100.0));
    std::vector<AURenderEvent> events(count);
    AudioTimeStamp ts;
    for (auto _ : state) {
        const auto start = static_cast<AUEventSampleTime>(ts.mSampleTime);
        // The list is rebuilt each cycle, as event times are absolute, and that work is part of
        // the measured time. Events are spread evenly in ascending order: with 8 they fall at
        // offsets 0, 32, 64 and so on up to 224.
        for (std::size_t i = 0; i < count; ++i) {
            events[i].parameter = AUParameterEvent{};
            events[i].parameter.eventSampleTime = start + static_cast<AUEventSampleTime>(i * frames / count);
            events[i].parameter.parameterAddress = VLBoosterDSP::leftGain;
            // The link is set after the assignment above, which resets the event, its link
            // included. The last event's null ends the list.
            events[i].head.next = i + 1 < count ? &events[i + 1] : nullptr;
        }
        kernel->setBuffers(&b.inList, &b.outList);
        kernel->processWithEvents(&ts, frames, events.data());
        ts.mSampleTime += frames;
        benchmark::DoNotOptimize(b.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * frames * 2);
}
// With 64 events the gap between them is 4 frames, against 32 frames with 8.
BENCHMARK(BM_EventSplitting)->Arg(1)->Arg(8)->Arg(64);

} // namespace
