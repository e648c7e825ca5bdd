// Cost of the mixing kernels per sample against plain loops of the same arithmetic over the
// same 256-frame buffers, at rest and while a parameter glides, and of fader automation per
// cycle with 1, 64 and 2047 points in the table.

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Mixing/Automation/VLParameterAutomation.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderAudioUnit.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderDSP.hpp"
#include "framework/Common/Nodes/Mixing/Panner/VLPannerDSP.hpp"
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterDSP.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include "bench/KernelBench.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using benchkit::kFrames;

using benchkit::runKernel;
using benchkit::StereoBuffers;
using benchkit::Swing;

// The plain form of a glide: a straight line from `low` to `high` over 44100 frames, read
// every 8 frames, as the kernels' linear ramps step.
struct PlainSwing {
    float low;
    float high;
    std::int64_t t = 0;
    // The value for the next 8 frames.
    float next() noexcept
    {
        const std::int64_t elapsed = t % 44100;
        t += 8;
        return low + (high - low) * (static_cast<float>(elapsed) / 44100.0f);
    }
};

// Runs `block(value, from, to)` over the buffers in blocks of 8 frames with the swing's
// values, or in one block with `fixed` when there is no swing.
template <class Block>
void runPlain(benchmark::State& state, float fixed, std::optional<PlainSwing> swing, Block block)
{
    StereoBuffers b;
    for (auto _ : state) {
        if (swing) {
            for (std::uint32_t f = 0; f < kFrames; f += 8) block(b, swing->next(), f, f + 8);
        } else {
            block(b, fixed, 0, kFrames);
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

constexpr auto equalPowerBlock = [](StereoBuffers& b, float pan, std::uint32_t from, std::uint32_t to) {
    double left = 0.0;
    double right = 0.0;
    platform::soundpipe::panstGains(pan, left, right);
    for (std::uint32_t f = from; f < to; ++f)
        platform::soundpipe::panstApply(left, right, b.inL[f], b.inR[f], b.outL[f], b.outR[f]);
};

constexpr auto blendBlock = [](StereoBuffers& b, float amount, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t f = from; f < to; ++f)
        VLStereoFieldLimiterDSP::limitFrame(amount, b.inL[f], b.inR[f], b.outL[f], b.outR[f]);
};

constexpr auto gainBlock = [](StereoBuffers& b, float gain, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t f = from; f < to; ++f) {
        b.outL[f] = b.inL[f] * gain;
        b.outR[f] = b.inR[f] * gain;
    }
};

void BM_PannerKernel(benchmark::State& state)
{
    std::unique_ptr<VLDSPBase> kernel(createPannerDSP(2, 44100.0));
    kernel->setParameter(VLPannerDSP::pan, 0.3f, true);
    runKernel(state, *kernel);
}
BENCHMARK(BM_PannerKernel);

void BM_PlainEqualPowerLoop(benchmark::State& state) { runPlain(state, 0.3f, std::nullopt, equalPowerBlock); }
BENCHMARK(BM_PlainEqualPowerLoop);

void BM_PannerKernelGliding(benchmark::State& state)
{
    std::unique_ptr<VLDSPBase> kernel(createPannerDSP(2, 44100.0));
    runKernel(state, *kernel, Swing{VLPannerDSP::pan, VLPannerDSP::rampDuration, -0.8f, 0.8f});
}
BENCHMARK(BM_PannerKernelGliding);

void BM_PlainEqualPowerGlide(benchmark::State& state)
{
    runPlain(state, 0.0f, PlainSwing{-0.8f, 0.8f}, equalPowerBlock);
}
BENCHMARK(BM_PlainEqualPowerGlide);

void BM_LimiterKernel(benchmark::State& state)
{
    std::unique_ptr<VLDSPBase> kernel(createStereoFieldLimiterDSP(2, 44100.0));
    kernel->setParameter(VLStereoFieldLimiterDSP::amount, 0.6f, true);
    runKernel(state, *kernel);
}
BENCHMARK(BM_LimiterKernel);

void BM_PlainBlendLoop(benchmark::State& state) { runPlain(state, 0.6f, std::nullopt, blendBlock); }
BENCHMARK(BM_PlainBlendLoop);

void BM_LimiterKernelGliding(benchmark::State& state)
{
    std::unique_ptr<VLDSPBase> kernel(createStereoFieldLimiterDSP(2, 44100.0));
    runKernel(state, *kernel,
              Swing{VLStereoFieldLimiterDSP::amount, VLStereoFieldLimiterDSP::rampDuration, 0.1f, 0.9f});
}
BENCHMARK(BM_LimiterKernelGliding);

void BM_PlainBlendGlide(benchmark::State& state) { runPlain(state, 0.0f, PlainSwing{0.1f, 0.9f}, blendBlock); }
BENCHMARK(BM_PlainBlendGlide);

// The fader at rest (no automation points): its gains hold once the 1024-frame count of the
// immediate set has run out.
void BM_FaderKernel(benchmark::State& state)
{
    std::unique_ptr<VLDSPBase> kernel(createFaderDSP(2, 44100.0));
    kernel->setParameter(VLFaderDSP::leftGain, 0.7f, true);
    kernel->setParameter(VLFaderDSP::rightGain, 0.7f, true);
    runKernel(state, *kernel);
}
BENCHMARK(BM_FaderKernel);

void BM_PlainGainLoop(benchmark::State& state) { runPlain(state, 0.7f, std::nullopt, gainBlock); }
BENCHMARK(BM_PlainGainLoop);

// A fader unit rendered cycle by cycle with its automation running; the table holds
// `points` points, all pending (later than the cycles rendered), so every cycle scans them all.
void BM_FaderAutomationPerCycle(benchmark::State& state)
{
    auto unit = *AUAudioUnit::make<VLFaderAudioUnit>(effectComponentDescription("fder"), {});
    auto node = std::make_shared<AVAudioUnit>(unit);
    auto automation = VLParameterAutomation::create(unit, node);
    (void)unit->allocateRenderResources();
    for (int i = 0; i < state.range(0); ++i) automation->addPoint(VLFaderDSP::leftGain, 0.5f, (1LL << 40) + i, 0, 0);
    automation->startAutomationAt(AVAudioTime::withSampleTime(0, 44100), std::nullopt);
    StereoBuffers b;
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    auto pull = [&](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t, std::int64_t,
                    AudioBufferList*) -> OSStatus { return 0; };
    for (auto _ : state) {
        AudioUnitRenderActionFlags flags = 0;
        benchmark::DoNotOptimize(unit->render(&flags, &t, kFrames, 0, &b.out, pull));
        t.mSampleTime += kFrames;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    automation->stopAutomation();
}
BENCHMARK(BM_FaderAutomationPerCycle)->Arg(0)->Arg(1)->Arg(64)->Arg(2047);

} // namespace
