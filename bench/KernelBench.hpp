#pragma once

// The kernel benchmarks' shared frame: stereo buffers of 256 frames, a glide kept running
// and the loop that renders a kernel through its event loop.

#include "framework/core/VLDSPBase.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace benchkit {

inline constexpr std::uint32_t kFrames = 256;

struct StereoBuffers {
    std::vector<float> inL = std::vector<float>(kFrames, 0.5f);
    std::vector<float> inR = std::vector<float>(kFrames, -0.25f);
    std::vector<float> outL = std::vector<float>(kFrames);
    std::vector<float> outR = std::vector<float>(kFrames);
    AudioBufferList in;
    AudioBufferList out;
    StereoBuffers() {
        in.mNumberBuffers = out.mNumberBuffers = 2;
        float* ins[] = {inL.data(), inR.data()};
        float* outs[] = {outL.data(), outR.data()};
        for (int c = 0; c < 2; ++c) {
            in.mBuffers[c].mData = ins[c];
            out.mBuffers[c].mData = outs[c];
            in.mBuffers[c].mDataByteSize = out.mBuffers[c].mDataByteSize = kFrames * sizeof(float);
        }
    }
};

// A glide the kernel benchmarks keep running: the parameter at `address` swings between
// `low` and `high` over one second at 44100 Hz, a new swing starting each second.
struct Swing {
    AUParameterAddress address;
    AUParameterAddress rampDuration;
    float low;
    float high;
};

// Renders `kernel` 256 frames at a time over buffers holding 0.5 and -0.25 (or what `fill`
// writes), gliding along `swing` when given; one item is one stereo frame.
inline void runKernel(benchmark::State& state, VLDSPBase& kernel, const std::optional<Swing>& swing = std::nullopt,
                      void (*fill)(StereoBuffers&) = nullptr)
{
    StereoBuffers b;
    if (fill) fill(b);
    kernel.setBuffers(&b.in, &b.out);
    if (swing) kernel.setParameter(swing->rampDuration, 1.0f, false);
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    bool high = false;
    for (auto _ : state) {
        if (swing && static_cast<std::int64_t>(t.mSampleTime) % 44100 < kFrames) {
            high = !high;
            kernel.setParameter(swing->address, high ? swing->high : swing->low, false);
        }
        kernel.processWithEvents(&t, kFrames, nullptr);
        t.mSampleTime += kFrames;
        benchmark::DoNotOptimize(b.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace benchkit
