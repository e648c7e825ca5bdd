// Cost of the effect kernels per stereo frame over 256-frame buffers, with parameters steady
// and gliding, against plain loops of the same arithmetic for the tanh distortion, the
// envelope, the tremolo, the variable delay and the clipper; and of the amplitude envelope through its unit, as each oscillator voice has one.

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelayDSP.hpp"
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortionDSP.hpp"
#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelopeAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaserDSP.hpp"
#include "framework/Common/Nodes/Effects/Reverb/CostelloReverb/VLCostelloReverbDSP.hpp"
#include "framework/Common/Nodes/Effects/Delay/VariableDelay/VLVariableDelayDSP.hpp"
#include "framework/Common/Nodes/Effects/Distortion/BitCrusher/VLBitCrusherDSP.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Clipper/VLClipperDSP.hpp"
#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessorDSPKernel.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/DynamicRangeCompressor/VLDynamicRangeCompressorDSP.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressorDSPKernel.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPannerDSP.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoWah/VLAutoWahDSP.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremoloDSP.hpp"
#include "framework/Common/Nodes/Effects/PitchShifter/VLPitchShifterDSP.hpp"
#include "framework/Common/Nodes/Effects/Reverb/ChowningReverb/VLChowningReverbDSP.hpp"
#include "framework/Common/Nodes/Effects/Reverb/CombFilterReverb/VLCombFilterReverbDSP.hpp"
#include "framework/Common/Nodes/Effects/Reverb/FlatFrequencyResponseReverb/VLFlatFrequencyResponseReverbDSP.hpp"
#include "framework/Common/Nodes/Effects/Reverb/ZitaReverb/VLZitaReverbDSP.hpp"
#include "framework/core/VLModulatedDelayDSP.hpp"

#include "bench/KernelBench.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <memory>
#include <optional>
#include <vector>

namespace {

using benchkit::kFrames;
using benchkit::StereoBuffers;
using benchkit::Swing;

// Two sines of different rates and levels, so the kernels work on a moving signal.
void fillSines(StereoBuffers& b) {
    // Phases advance 0.05 and 0.031 radians a frame, so a 256-frame block holds about 2.04 and
    // 1.26 periods. The plain loops below fill the block once and read it again in each iteration.
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        b.inL[f] = 0.5f * std::sin(0.05f * static_cast<float>(f));
        b.inR[f] = 0.4f * std::cos(0.031f * static_cast<float>(f));
    }
}

// Without a swing the parameters stay as the caller set them; with one, benchkit::runKernel gets
// it along with the kernel. The sines are handed over as the function that fills the buffers.
void runOverSines(benchmark::State& state, VLDSPBase& kernel, const std::optional<Swing>& swing = std::nullopt) {
    benchkit::runKernel(state, kernel, swing, fillSines);
}

// A kernel as its unit leaves it; the table members get a 4096-point sine between 0 and 1 first.
template <VLDSPBase* (*make)(int, double)>
std::unique_ptr<VLDSPBase> makeKernel() {
    // The factory returns a raw pointer, and the unique_ptr takes ownership at once. The kernels
    // made here get two channels at 44100 Hz.
    std::unique_ptr<VLDSPBase> kernel(make(2, 44100.0));
    // These are plain runtime comparisons of the template argument, so each branch is compiled for
    // each kernel. That works because the calls go through VLDSPBase alone. A kernel matched by no
    // branch is returned just as its factory made it.
    if (make == createTremoloDSP || make == createAutoPannerDSP) {
        // The table is sized first, then filled, and init runs again once the values are in; keep
        // this order. Point 0 holds 0.5, point 1024 holds 1 and point 3072 holds 0, so the values
        // stay between 0 and 1.
        kernel->setupWaveform(4096);
        for (std::uint32_t i = 0; i < 4096; ++i)
            kernel->setWaveformValue(i, static_cast<float>(0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * i / 4096.0)));
        kernel->init(2, 44100.0);
    }
    if (make == createDynamicRangeCompressorDSP) {
        kernel->setParameter(VLDynamicRangeCompressorParameters::ratio, 4.0f, true);
        kernel->setParameter(VLDynamicRangeCompressorParameters::threshold, -12.0f, true);
    }
    // A quarter of a second at 44100 Hz is 11025 samples, and the feedback is 0.5:
    // BM_PlainDelayLoop uses the same whole delay and feedback, so change them together.
    if (make == createVariableDelayDSP) {
        kernel->setParameter(VLVariableDelayParameters::time, 0.25f, true);
        kernel->setParameter(VLVariableDelayParameters::feedback, 0.5f, true);
    }
    if (make == createAutoWahDSP) kernel->setParameter(VLAutoWahParameters::wah, 0.7f, true);
    if (make == createPitchShifterDSP) kernel->setParameter(VLPitchShifterParameters::shift, 7.0f, true);
    return kernel;
}

// Steady case: the values set here and in makeKernel hold for the whole run, as no swing is
// passed.
template <VLDSPBase* (*make)(int, double)>
void BM_Kernel(benchmark::State& state) {
    std::unique_ptr<VLDSPBase> kernel = makeKernel<make>();
    // The envelope needs start() before the run. Addresses 0 and 1 are zeroed before it, which the
    // gliding case below does not do.
    if (make == createAmplitudeEnvelopeDSP) {
        kernel->setParameter(0, 0.0f, true);
        kernel->setParameter(1, 0.0f, true);
        kernel->start();
    }
    runOverSines(state, *kernel);
}

// The bounds are integers in hundredths, so that fractions can be given as int template arguments:
// 20 and 100 become 0.2 and 1.0, while 100000 becomes 1000. Multiply by 100 when adding a
// registration.
template <VLDSPBase* (*make)(int, double), AUParameterAddress address, AUParameterAddress ramp, int low100,
          int high100>
void BM_KernelGliding(benchmark::State& state) {
    std::unique_ptr<VLDSPBase> kernel = makeKernel<make>();
    if (make == createAmplitudeEnvelopeDSP) kernel->start();
    // The swing takes the address of the moving parameter, then that of its ramp duration, then
    // the low and high bounds. Both addresses must belong to the kernel that make creates, since
    // nothing here checks them.
    runOverSines(state, *kernel, Swing{address, ramp, low100 / 100.0f, high100 / 100.0f});
}

// Name() replaces the template spelling the macro would otherwise register, so filters and reports
// use the short name. Each gliding case adds "Gliding" to the name of its steady one.
BENCHMARK(BM_Kernel<createPhaserDSP>)->Name("Phaser");
BENCHMARK(BM_KernelGliding<createPhaserDSP, VLPhaserParameters::depth, VLPhaserParameters::rampDuration, 20, 100>)
    ->Name("PhaserGliding");
BENCHMARK(BM_Kernel<createCostelloReverbDSP>)->Name("CostelloReverb");
// The cutoff moves between 1000 and 10000.
BENCHMARK(BM_KernelGliding<createCostelloReverbDSP, VLCostelloReverbParameters::cutoffFrequency,
                           VLCostelloReverbParameters::rampDuration, 100000, 1000000>)
    ->Name("CostelloReverbGliding");
BENCHMARK(BM_Kernel<createChorusDSP>)->Name("Chorus");
// Chorus and flanger take their addresses from the same VLModulatedDelayRows; the chorus swings
// its mix from 0.1 to 0.9, the flanger its depth over the same range.
BENCHMARK(BM_KernelGliding<createChorusDSP, VLModulatedDelayRows::dryWetMix, VLModulatedDelayRows::rampDuration, 10,
                           90>)
    ->Name("ChorusGliding");
BENCHMARK(BM_Kernel<createFlangerDSP>)->Name("Flanger");
BENCHMARK(BM_KernelGliding<createFlangerDSP, VLModulatedDelayRows::depth, VLModulatedDelayRows::rampDuration, 10, 90>)
    ->Name("FlangerGliding");
BENCHMARK(BM_Kernel<createStereoDelayDSP>)->Name("StereoDelay");
// The delay time itself moves here, between 0.1 and 0.5, so the read position has to travel while
// the block is rendered.
BENCHMARK(BM_KernelGliding<createStereoDelayDSP, VLStereoDelayParameters::time, VLStereoDelayParameters::rampDuration,
                           10, 50>)
    ->Name("StereoDelayGliding");
BENCHMARK(BM_Kernel<createTanhDistortionDSP>)->Name("TanhDistortion");
// Pregain runs from 1 to 5, which takes the signal further into the curve as it rises.
BENCHMARK(BM_KernelGliding<createTanhDistortionDSP, VLTanhDistortionParameters::pregain,
                           VLTanhDistortionParameters::rampDuration, 100, 500>)
    ->Name("TanhDistortionGliding");
BENCHMARK(BM_Kernel<createAmplitudeEnvelopeDSP>)->Name("AmplitudeEnvelope");
BENCHMARK(BM_KernelGliding<createAmplitudeEnvelopeDSP, VLAmplitudeEnvelopeParameters::sustainLevel,
                           VLAmplitudeEnvelopeParameters::rampDuration, 20, 100>)
    ->Name("AmplitudeEnvelopeGliding");
BENCHMARK(BM_Kernel<createTremoloDSP>)->Name("Tremolo");
BENCHMARK(BM_KernelGliding<createTremoloDSP, VLTremoloParameters::depth, VLTremoloParameters::rampDuration, 20, 100>)
    ->Name("TremoloGliding");
BENCHMARK(BM_Kernel<createAutoPannerDSP>)->Name("AutoPanner");
BENCHMARK(BM_KernelGliding<createAutoPannerDSP, VLAutoPannerParameters::depth, VLAutoPannerParameters::rampDuration,
                           20, 100>)
    ->Name("AutoPannerGliding");
BENCHMARK(BM_Kernel<createClipperDSP>)->Name("Clipper");
BENCHMARK(BM_KernelGliding<createClipperDSP, VLClipperParameters::limit, VLClipperParameters::rampDuration, 20, 100>)
    ->Name("ClipperGliding");
BENCHMARK(BM_Kernel<createBitCrusherDSP>)->Name("BitCrusher");
// The hundredths give a bit depth from 4 to 16.
BENCHMARK(BM_KernelGliding<createBitCrusherDSP, VLBitCrusherParameters::bitDepth, VLBitCrusherParameters::rampDuration,
                           400, 1600>)
    ->Name("BitCrusherGliding");
BENCHMARK(BM_Kernel<createDynamicRangeCompressorDSP>)->Name("DynamicRangeCompressor");
// The threshold moves from -30 to -6, around the steady case's -12; the ratio of 4 from makeKernel
// stays in force.
BENCHMARK(BM_KernelGliding<createDynamicRangeCompressorDSP, VLDynamicRangeCompressorParameters::threshold,
                           VLDynamicRangeCompressorParameters::rampDuration, -3000, -600>)
    ->Name("DynamicRangeCompressorGliding");
BENCHMARK(BM_Kernel<createAutoWahDSP>)->Name("AutoWah");
BENCHMARK(BM_KernelGliding<createAutoWahDSP, VLAutoWahParameters::wah, VLAutoWahParameters::rampDuration, 20, 100>)
    ->Name("AutoWahGliding");
BENCHMARK(BM_Kernel<createVariableDelayDSP>)->Name("VariableDelay");
// Only the time moves, from 0.1 to 0.5; the feedback of 0.5 from makeKernel still applies.
BENCHMARK(BM_KernelGliding<createVariableDelayDSP, VLVariableDelayParameters::time,
                           VLVariableDelayParameters::rampDuration, 10, 50>)
    ->Name("VariableDelayGliding");
BENCHMARK(BM_Kernel<createPitchShifterDSP>)->Name("PitchShifter");
// The shift covers -12 to 12, whereas the steady case stays at 7.
BENCHMARK(BM_KernelGliding<createPitchShifterDSP, VLPitchShifterParameters::shift,
                           VLPitchShifterParameters::rampDuration, -1200, 1200>)
    ->Name("PitchShifterGliding");
BENCHMARK(BM_Kernel<createChowningReverbDSP>)->Name("ChowningReverb");
BENCHMARK(BM_Kernel<createCombFilterReverbDSP>)->Name("CombFilterReverb");
// The reverb duration goes from 0.5 to 3.
BENCHMARK(BM_KernelGliding<createCombFilterReverbDSP, VLCombFilterReverbParameters::reverbDuration,
                           VLCombFilterReverbParameters::rampDuration, 50, 300>)
    ->Name("CombFilterReverbGliding");
BENCHMARK(BM_Kernel<createFlatFrequencyResponseReverbDSP>)->Name("FlatFrequencyResponseReverb");
BENCHMARK(BM_Kernel<createZitaReverbDSP>)->Name("ZitaReverb");
// The damping frequency goes from 2000 to 8000.
BENCHMARK(BM_KernelGliding<createZitaReverbDSP, VLZitaReverbParameters::dampingFrequency,
                           VLZitaReverbParameters::rampDuration, 200000, 800000>)
    ->Name("ZitaReverbGliding");

// The same arithmetic as plain loops: postgain x tanh(pregain x) per channel sample, and one
// envelope level per frame times both channels.
void BM_PlainTanhLoop(benchmark::State& state) {
    // Both gains are constants outside the timed loop, so what is measured is two std::tanh calls
    // and four multiplications per stereo frame.
    StereoBuffers b;
    fillSines(b);
    const float pre = 2.0f;
    const float post = 0.5f;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            b.outL[f] = post * std::tanh(pre * b.inL[f]);
            b.outR[f] = post * std::tanh(pre * b.inR[f]);
        }
        // Handing out the pointer and then clobbering memory makes the compiler treat the written
        // samples as observed; without this it could drop the loop's work. The other plain loops
        // do the same.
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
    // An item is one stereo frame, not one channel sample, so each iteration counts 256. The other
    // cases here that count items use the same unit and can be compared directly.
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainTanhLoop);

void BM_PlainEnvelopeLoop(benchmark::State& state) {
    StereoBuffers b;
    fillSines(b);
    float level = 0.5f;
    const float target = 1.0f;
    // The step is small but still moves the level: floats from 0.5 up lie about 6e-8 apart, so
    // adding 1e-7 rounds to two of those spacings. A step below half a spacing would leave the
    // level stuck at 0.5.
    const float step = 1e-7f;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            // Once within one step the level snaps to the target, so it cannot overshoot. In 256
            // frames it rises only by about 0.00003 from 0.5, so the comparison is paid for each
            // frame while the ramp goes on.
            level = std::fabs(target - level) <= step ? target : level + step;
            b.outL[f] = b.inL[f] * level;
            b.outR[f] = b.inR[f] * level;
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
        // Starting over for each iteration keeps the level ramping; otherwise a long run would
        // reach 1 and time a constant level instead.
        level = 0.5f;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainEnvelopeLoop);

// A 4096-point table read with linear interpolation at a 32-bit phase, one step per channel
// sample, times the input: the tremolo's arithmetic.
void BM_PlainTremoloLoop(benchmark::State& state) {
    StereoBuffers b;
    fillSines(b);
    // One entry more than the 4096 points: the interpolation reads index + 1, which is 4096 when
    // the index is 4095. That extra entry closes the sine, so it repeats point 0 up to rounding.
    std::vector<float> table(4097);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 4096.0));
    // The phase lives outside the timed loop, so the wave carries on from one block to the next.
    // It relies on unsigned 32-bit wrap-around to close the cycle.
    std::uint32_t phase = 0;
    // A cycle takes 2^32 / 4870000, or about 882 steps. With two steps per frame that is about 441
    // frames, or 100 Hz at 44100 Hz.
    const std::uint32_t increment = 4870000;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            // Left and right share one phase, and each takes a step, so the right side reads the
            // table one step after the left. The pointer also tells which input belongs to the
            // output.
            for (float* side : {&b.outL[f], &b.outR[f]}) {
                // The top 12 bits pick one of the 4096 points and the low 20 bits are the way to
                // the next. For phase 4870000 the index is 4 and the rest 675696, a fraction of
                // about 0.644.
                const std::uint32_t index = phase >> 20;
                const float fraction = static_cast<float>(phase & 0xFFFFF) * (1.0f / 1048576.0f);
                const float v = table[index] + (table[index + 1] - table[index]) * fraction;
                *side = (1.0f - v) * (side == &b.outL[f] ? b.inL[f] : b.inR[f]);
                phase += increment;
            }
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainTremoloLoop);

// A delay line read a fixed fraction of samples back with linear interpolation and fed back,
// per channel: the variable delay's arithmetic.
void BM_PlainDelayLoop(benchmark::State& state) {
    StereoBuffers b;
    fillSines(b);
    // The size is the whole delay plus one, the least that holds both neighbours of a read
    // 11025.25 samples back.
    std::vector<float> lines[2] = {std::vector<float>(11026), std::vector<float>(11026)};
    std::uint32_t write = 0;
    const std::uint32_t whole = 11025;
    const float fraction = 0.25f;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            const std::uint32_t size = 11026;
            // The indices are unsigned, so the wrap is decided before subtracting. With write at
            // 0, near is 1 and far is 0; with write at 11025, near is 0 and far wraps to 11025.
            const std::uint32_t near = write >= whole ? write - whole : write + size - whole;
            const std::uint32_t far = near == 0 ? size - 1 : near - 1;
            const float* in[2] = {b.inL.data(), b.inR.data()};
            float* out[2] = {b.outL.data(), b.outR.data()};
            for (int c = 0; c < 2; ++c) {
                std::vector<float>& line = lines[c];
                // Near weighs 0.75 and far 0.25. Far is the very slot that write points to,
                // holding the oldest sample, so this read has to come before the store below.
                const float y = line[near] + (line[far] - line[near]) * fraction;
                // Half of the delayed signal goes back into the line, while the output is the
                // delayed signal alone, with no dry part.
                line[write] = in[c][f] + 0.5f * y;
                out[c][f] = y;
            }
            // The index is shared by both lines, so it moves only after both channels are done.
            // The size is no power of two, hence the comparison instead of a mask.
            if (++write == size) write = 0;
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainDelayLoop);

// The cubic soft clip of every channel sample: the clipper's arithmetic.
void BM_PlainClipLoop(benchmark::State& state) {
    StereoBuffers b;
    fillSines(b);
    // The sines peak at 0.5 and 0.4, above this limit, so both the curve and the clamped part are
    // exercised.
    const float limit = 0.3f;
    const float inverse = 1.0f / limit;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            const float l = std::clamp(b.inL[f] * inverse, -1.0f, 1.0f);
            const float r = std::clamp(b.inR[f] * inverse, -1.0f, 1.0f);
            // At full scale the cubic gives 2/3, and the factor 1.5 brings that back to the limit:
            // an input of 0.5 clamps to 1 and yields 0.3. An input of 0.15 becomes 0.5 and yields
            // about 0.206; very small inputs are raised by 1.5.
            b.outL[f] = limit * 1.5f * (l - l * l * l * (1.0f / 3.0f));
            b.outR[f] = limit * 1.5f * (r - r * r * r * (1.0f / 3.0f));
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainClipLoop);

// The tube compressor's kernel with steady values, and a plain loop of its arithmetic: the two
// arctangent stages, the low-pass, the detector and the gain computer per channel sample.
// A first-generation kernel through its own event loop over the two sines.
template <class Kernel>
void runFirstGeneration(benchmark::State& state, Kernel& kernel) {
    // The kernel type needs only setBuffers and processWithEvents, so no common base is required.
    // The buffers are local: the kernel must not be processed again after this returns unless it
    // is given new ones.
    StereoBuffers b;
    fillSines(b);
    kernel.setBuffers(&b.in, &b.out);
    AudioTimeStamp t{};
    for (auto _ : state) {
        // No events are passed, so the settings made by the caller hold throughout; the sample
        // time moves on by one block per call.
        kernel.processWithEvents(&t, kFrames, nullptr);
        t.mSampleTime += kFrames;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_VexmorCompressor(benchmark::State& state) {
    // The setters run after init and before reset. Ratio 4, threshold -12 and the value 3 match
    // those in BM_PlainVexmorLoop, so change both together.
    VLVexmorCompressorDSPKernel kernel;
    kernel.init(2, 44100.0);
    kernel.setRatio(4.0f);
    kernel.setThreshold(-12.0f);
    kernel.setVorsk(3.0f);
    kernel.reset();
    runFirstGeneration(state, kernel);
}
BENCHMARK(BM_VexmorCompressor)->Name("VexmorCompressor");

// The guitar processor's kernel with steady values, and a plain loop of its saturation, three
// filters and output scaling.
void BM_GuitarProcessor(benchmark::State& state) {
    VLBrontalGuitarProcessorDSPKernel kernel;
    kernel.init(2, 44100.0);
    kernel.setLowGain(0.5f);
    kernel.setHighGain(-0.5f);
    kernel.setDistortion(4.0f);
    kernel.reset();
    runFirstGeneration(state, kernel);
}
BENCHMARK(BM_GuitarProcessor)->Name("GuitarProcessor");

void BM_PlainGuitarLoop(benchmark::State& state) {
    StereoBuffers b;
    fillSines(b);
    // Each channel has its own stage and its own three filters, so no object is shared between
    // left and right.
    VorskProcessor stages[2] = {VorskProcessor(44100), VorskProcessor(44100)};
    Equalisator bands[2][3];
    for (auto& channel : bands) {
        // The coefficients are worked out once, before timing starts, so the loop measures
        // filtering alone.
        channel[0].calc_filter_coeffs(8, 6100.0, 44100.0, 1.6, -7.5, false);
        channel[1].calc_filter_coeffs(6, 2450.0, 44100.0, 1.7, 0.0, true);
        channel[2].calc_filter_coeffs(7, 120.0, 44100.0, 0.75, 1.0, false);
    }
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            const float* in[2] = {b.inL.data(), b.inR.data()};
            float* out[2] = {b.outL.data(), b.outR.data()};
            for (int c = 0; c < 2; ++c) {
                const float t = stages[c].doVorsk(in[c][f] * 5.0f, 8.0f, 8.0f);
                // The innermost call runs first: the bands are applied in the order 0, 1, 2.
                const float h = bands[c][2].filter(bands[c][1].filter(bands[c][0].filter(t)));
                // The scaling is done in double and narrowed at the end; the two factors together
                // come to 0.21875.
                out[c][f] = static_cast<float>(0.7 * (static_cast<double>(h) * (1.0 / 3.2)));
            }
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainGuitarLoop);

void BM_PlainVexmorLoop(benchmark::State& state) {
    StereoBuffers b;
    fillSines(b);
    VorskProcessor stages[2] = {VorskProcessor(44100), VorskProcessor(44100)};
    CEnvelopeDetector detectors[2];
    // Each detector is set up before the timed loop and follows one channel only.
    for (CEnvelopeDetector& d : detectors) d.init(44100.0f, 20.0f, 20.0f, false, 2, true);
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            const float* in[2] = {b.inL.data(), b.inR.data()};
            float* out[2] = {b.outL.data(), b.outR.data()};
            for (int c = 0; c < 2; ++c) {
                const float y = stages[c].doVorsk(in[c][f], 3.0f, 3.0f);
                // The detector reads the signal after the saturation stage, and the gain found
                // from it is applied to that same sample, without look-ahead.
                const float level = detectors[c].detect(y);
                out[c][f] = y * Compressor::calcCompressorGain(level, -12.0f, 4.0f, 1.0f, false);
            }
        }
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainVexmorLoop);

// One voice's envelope through its unit: the unit pulls its input and renders the kernel.
void BM_AmplitudeEnvelopeUnit(benchmark::State& state) {
    auto made = *AUAudioUnit::make<VLAmplitudeEnvelopeAudioUnit>(effectComponentDescription("adsr"), {});
    // The factory's result is held as the base type, so a cast is needed to reach start(). Render
    // resources are allocated before the envelope starts and before the first render.
    auto unit = std::dynamic_pointer_cast<VLAmplitudeEnvelopeAudioUnit>(made);
    (void)unit->allocateRenderResources();
    unit->start();
    StereoBuffers b;
    fillSines(b);
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    // The input callback writes the left sine into each channel the unit offers, and returns 0 for
    // success. The count must not exceed 256, the length of the source block.
    auto pull = [&](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t count, std::int64_t,
                    AudioBufferList* input) -> OSStatus {
        for (std::uint32_t c = 0; c < input->mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < count; ++f) input->channel(c)[f] = b.inL[f];
        return 0;
    };
    for (auto _ : state) {
        AudioUnitRenderActionFlags flags = 0;
        // The flags and the buffer list are made anew for each call, so changes that render makes
        // to their fields do not carry over into the next iteration.
        AudioBufferList out = b.out;
        benchmark::DoNotOptimize(unit->render(&flags, &t, kFrames, 0, &out, pull));
        t.mSampleTime += kFrames;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_AmplitudeEnvelopeUnit);

} // namespace
