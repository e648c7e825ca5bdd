// Cost of the effect kernels per stereo frame over 256-frame buffers, with parameters steady
// and gliding, against plain loops of the same arithmetic for the tanh distortion and the
// envelope; and of the amplitude envelope through its unit, as each oscillator voice has one.

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelayDSP.hpp"
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortionDSP.hpp"
#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelopeAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaserDSP.hpp"
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverbDSP.hpp"
#include "framework/core/VLModulatedDelayDSP.hpp"

#include "bench/KernelBench.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using benchkit::kFrames;
using benchkit::StereoBuffers;
using benchkit::Swing;

// Two sines of different rates and levels, so the kernels work on a moving signal.
void fillSines(StereoBuffers& b) {
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        b.inL[f] = 0.5f * std::sin(0.05f * static_cast<float>(f));
        b.inR[f] = 0.4f * std::cos(0.031f * static_cast<float>(f));
    }
}

void runOverSines(benchmark::State& state, VLDSPBase& kernel, const std::optional<Swing>& swing = std::nullopt) {
    benchkit::runKernel(state, kernel, swing, fillSines);
}

template <VLDSPBase* (*make)(int, double)>
void BM_Kernel(benchmark::State& state) {
    std::unique_ptr<VLDSPBase> kernel(make(2, 44100.0));
    if (make == createAmplitudeEnvelopeDSP) {
        kernel->setParameter(0, 0.0f, true);
        kernel->setParameter(1, 0.0f, true);
        kernel->start();
    }
    runOverSines(state, *kernel);
}

template <VLDSPBase* (*make)(int, double), AUParameterAddress address, AUParameterAddress ramp, int low100,
          int high100>
void BM_KernelGliding(benchmark::State& state) {
    std::unique_ptr<VLDSPBase> kernel(make(2, 44100.0));
    if (make == createAmplitudeEnvelopeDSP) kernel->start();
    runOverSines(state, *kernel, Swing{address, ramp, low100 / 100.0f, high100 / 100.0f});
}

BENCHMARK(BM_Kernel<createPhaserDSP>)->Name("Phaser");
BENCHMARK(BM_KernelGliding<createPhaserDSP, VLPhaserParameters::depth, VLPhaserParameters::rampDuration, 20, 100>)
    ->Name("PhaserGliding");
BENCHMARK(BM_Kernel<createCostelloReverbDSP>)->Name("CostelloReverb");
BENCHMARK(BM_KernelGliding<createCostelloReverbDSP, VLCostelloReverbParameters::cutoffFrequency,
                           VLCostelloReverbParameters::rampDuration, 100000, 1000000>)
    ->Name("CostelloReverbGliding");
BENCHMARK(BM_Kernel<createChorusDSP>)->Name("Chorus");
BENCHMARK(BM_KernelGliding<createChorusDSP, VLModulatedDelayRows::dryWetMix, VLModulatedDelayRows::rampDuration, 10,
                           90>)
    ->Name("ChorusGliding");
BENCHMARK(BM_Kernel<createFlangerDSP>)->Name("Flanger");
BENCHMARK(BM_KernelGliding<createFlangerDSP, VLModulatedDelayRows::depth, VLModulatedDelayRows::rampDuration, 10, 90>)
    ->Name("FlangerGliding");
BENCHMARK(BM_Kernel<createStereoDelayDSP>)->Name("StereoDelay");
BENCHMARK(BM_KernelGliding<createStereoDelayDSP, VLStereoDelayParameters::time, VLStereoDelayParameters::rampDuration,
                           10, 50>)
    ->Name("StereoDelayGliding");
BENCHMARK(BM_Kernel<createTanhDistortionDSP>)->Name("TanhDistortion");
BENCHMARK(BM_KernelGliding<createTanhDistortionDSP, VLTanhDistortionParameters::pregain,
                           VLTanhDistortionParameters::rampDuration, 100, 500>)
    ->Name("TanhDistortionGliding");
BENCHMARK(BM_Kernel<createAmplitudeEnvelopeDSP>)->Name("AmplitudeEnvelope");
BENCHMARK(BM_KernelGliding<createAmplitudeEnvelopeDSP, VLAmplitudeEnvelopeParameters::sustainLevel,
                           VLAmplitudeEnvelopeParameters::rampDuration, 20, 100>)
    ->Name("AmplitudeEnvelopeGliding");

// The same arithmetic as plain loops: postgain x tanh(pregain x) per channel sample, and one
// envelope level per frame times both channels.
void BM_PlainTanhLoop(benchmark::State& state) {
    StereoBuffers b;
    fillSines(b);
    const float pre = 2.0f;
    const float post = 0.5f;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            b.outL[f] = post * std::tanh(pre * b.inL[f]);
            b.outR[f] = post * std::tanh(pre * b.inR[f]);
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainTanhLoop);

void BM_PlainEnvelopeLoop(benchmark::State& state) {
    StereoBuffers b;
    fillSines(b);
    float level = 0.5f;
    const float target = 1.0f;
    const float step = 1e-7f;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            level = std::fabs(target - level) <= step ? target : level + step;
            b.outL[f] = b.inL[f] * level;
            b.outR[f] = b.inR[f] * level;
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
        level = 0.5f;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainEnvelopeLoop);

// One voice's envelope through its unit: the unit pulls its input and renders the kernel.
void BM_AmplitudeEnvelopeUnit(benchmark::State& state) {
    auto made = *AUAudioUnit::make<VLAmplitudeEnvelopeAudioUnit>(effectComponentDescription("adsr"), {});
    auto unit = std::dynamic_pointer_cast<VLAmplitudeEnvelopeAudioUnit>(made);
    (void)unit->allocateRenderResources();
    unit->start();
    StereoBuffers b;
    fillSines(b);
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    auto pull = [&](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t count, std::int64_t,
                    AudioBufferList* input) -> OSStatus {
        for (std::uint32_t c = 0; c < input->mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < count; ++f) input->channel(c)[f] = b.inL[f];
        return 0;
    };
    for (auto _ : state) {
        AudioUnitRenderActionFlags flags = 0;
        AudioBufferList out = b.out;
        benchmark::DoNotOptimize(unit->render(&flags, &t, kFrames, 0, &out, pull));
        t.mSampleTime += kFrames;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_AmplitudeEnvelopeUnit);

} // namespace
