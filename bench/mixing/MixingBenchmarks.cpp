// Cost of the mixing kernels per sample against plain loops over the same buffers, and of
// fader automation per cycle with 1, 64 and 2047 points in the table.

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Mixing/Automation/VLParameterAutomation.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderAudioUnit.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderDSP.hpp"
#include "framework/Common/Nodes/Mixing/Panner/VLPannerDSP.hpp"
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterDSP.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kFrames = 256;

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

void runKernel(benchmark::State& state, VLDSPBase& kernel)
{
    StereoBuffers b;
    kernel.setBuffers(&b.in, &b.out);
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    for (auto _ : state) {
        kernel.processWithEvents(&t, kFrames, nullptr);
        t.mSampleTime += kFrames;
        benchmark::DoNotOptimize(b.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PannerKernel(benchmark::State& state)
{
    std::unique_ptr<VLDSPBase> kernel(createPannerDSP(2, 44100.0));
    kernel->setParameter(VLPannerDSP::pan, 0.3f, true);
    runKernel(state, *kernel);
}
BENCHMARK(BM_PannerKernel);

void BM_PlainEqualPowerLoop(benchmark::State& state)
{
    StereoBuffers b;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) platform::soundpipe::panstFrame(0.3f, b.inL[f], b.inR[f], b.outL[f], b.outR[f]);
        benchmark::DoNotOptimize(b.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainEqualPowerLoop);

void BM_LimiterKernel(benchmark::State& state)
{
    std::unique_ptr<VLDSPBase> kernel(createStereoFieldLimiterDSP(2, 44100.0));
    kernel->setParameter(VLStereoFieldLimiterDSP::amount, 0.6f, true);
    runKernel(state, *kernel);
}
BENCHMARK(BM_LimiterKernel);

void BM_PlainBlendLoop(benchmark::State& state)
{
    StereoBuffers b;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f)
            VLStereoFieldLimiterDSP::limitFrame(0.6f, b.inL[f], b.inR[f], b.outL[f], b.outR[f]);
        benchmark::DoNotOptimize(b.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainBlendLoop);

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
