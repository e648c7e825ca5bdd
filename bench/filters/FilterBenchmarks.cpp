// Cost of the filter kernels per channel-sample at 256-frame stereo buffers with a parameter
// gliding, against a plain loop of the kernel's module over the same buffers.

#include "framework/Common/Nodes/Filters/BandPassButterworthFilter/VLBandPassButterworthFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/BandRejectButterworthFilter/VLBandRejectButterworthFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlockDSP.hpp"
#include "framework/Common/Nodes/Filters/EqualizerFilter/VLEqualizerFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/FormantFilter/VLFormantFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/HighShelfParametricEqualizerFilter/VLHighShelfParametricEqualizerFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/HighPassButterworthFilter/VLHighPassButterworthFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/KorgLowPassFilter/VLKorgLowPassFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/LowPassButterworthFilter/VLLowPassButterworthFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/LowShelfParametricEqualizerFilter/VLLowShelfParametricEqualizerFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/ModalResonanceFilter/VLModalResonanceFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadderDSP.hpp"
#include "framework/Common/Nodes/Filters/PeakingParametricEqualizerFilter/VLPeakingParametricEqualizerFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/ResonantFilter/VLResonantFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/RolandTB303Filter/VLRolandTB303FilterDSP.hpp"
#include "framework/Common/Nodes/Filters/StringResonator/VLStringResonatorDSP.hpp"
#include "framework/Common/Nodes/Filters/ThreePoleLowpassFilter/VLThreePoleLowpassFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/ToneComplementFilter/VLToneComplementFilterDSP.hpp"
#include "framework/Common/Nodes/Filters/ToneFilter/VLToneFilterDSP.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Frames in one render cycle. It sizes the channel vectors and their byte counts, advances the
// sample time, and sets the item count: 256 frames times 2 channels gives 512 channel-samples per
// iteration.
constexpr std::uint32_t kFrames = 256;

// Two input and two output channels of a sine each, and the lists over them.
struct StereoBuffers {
    // Channels 0 and 1 are the inputs, 2 and 3 the outputs. The buffer lists hold raw pointers
    // into these vectors, so the vectors must not be resized after construction and must outlive
    // any use of the lists.
    std::vector<float> channels[4];
    AudioBufferList in;
    AudioBufferList out;
    StereoBuffers() {
        in.mNumberBuffers = out.mNumberBuffers = 2;
        // The second input runs at twice the frequency of the first: 0.05 radians per frame for
        // channel 0, 0.1 for channel 1, both at amplitude 0.5. The outputs start as silence.
        for (int c = 0; c < 4; ++c) {
            channels[c].resize(kFrames);
            for (std::uint32_t f = 0; f < kFrames; ++f)
                channels[c][f] = c < 2 ? 0.5f * std::sin(0.05f * static_cast<float>(f * (c + 1))) : 0.0f;
            // Channels 2 and 3 map to output buffers 0 and 1 by subtracting 2.
            AudioBuffer& buffer = c < 2 ? in.mBuffers[c] : out.mBuffers[c - 2];
            buffer.mData = channels[c].data();
            buffer.mDataByteSize = kFrames * sizeof(float);
        }
    }
};

// Renders `kernel` cycle after cycle while the parameter at `address` swings between `low`
// and `high`, each swing gliding over one second.
void runKernel(benchmark::State& state, VLDSPBase& kernel, AUParameterAddress address, AUParameterAddress rampDuration,
               float low, float high, bool swing = true) {
    StereoBuffers b;
    kernel.setBuffers(&b.in, &b.out);
    // The ramp time is set before the first swing so that the swings that follow glide over one
    // second. This call is made even when `swing` is false.
    kernel.setParameter(rampDuration, 1.0f, false);
    AudioTimeStamp t{};
    // Marks the sample time as the valid field of the stamp; the loop advances that field by one
    // cycle per render.
    t.mFlags = kAudioTimeStampSampleTimeValid;
    bool up = false;
    for (auto _ : state) {
        // True for the one cycle per second that begins less than 256 frames past a multiple of
        // 44100. Frame 0 qualifies, 44032 does not, and 44288 does, since it leaves 188. The
        // window must stay as wide as the step of the sample time, or a second could be skipped or
        // hit twice.
        if (swing && static_cast<std::int64_t>(t.mSampleTime) % 44100 < kFrames) {
            // `up` begins false, so the first swing heads for `high`.
            up = !up;
            kernel.setParameter(address, up ? high : low, false);
        }
        // The same 256 input frames are filtered again in each cycle, so the input sines jump
        // where the buffer repeats: 0.05 x 256 is 12.8 radians, not a whole number of turns.
        kernel.processWithEvents(&t, kFrames, nullptr);
        t.mSampleTime += kFrames;
        benchmark::DoNotOptimize(b.channels[2].data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 2);
}

// A plain loop of a module's compute over the same buffers, one module per channel.
template <class Module>
void runModule(benchmark::State& state, const VLFilterModule<Module>& calls) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    // One module per channel, because a filter carries state from sample to sample and a shared
    // one would mix the two signals.
    Module* modules[2] = {nullptr, nullptr};
    for (Module*& m : modules) {
        calls.create(&m);
        calls.init(sp, m);
    }
    StereoBuffers b;
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            const float* src = b.channels[c].data();
            float* dst = b.channels[c + 2].data();
            // No parameter is written in this loop, so the modules run with what `init` set, while
            // `runKernel` also pays for its glide.
            for (std::uint32_t f = 0; f < kFrames; ++f) calls.compute(sp, modules[c], src + f, dst + f);
        }
        benchmark::DoNotOptimize(b.channels[2].data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 2);
    // The modules go before `sp`, the record they were initialised with.
    for (Module*& m : modules) calls.destroy(&m);
    sp_destroy(&sp);
}

void BM_MoogLadderKernel(benchmark::State& state) {
    // The kernel is made for 44100 Hz, the rate that `runKernel` assumes when it counts a second
    // as 44100 frames.
    std::unique_ptr<VLDSPBase> kernel(createMoogLadderDSP(2, 44100.0));
    runKernel(state, *kernel, VLMoogLadderParameters::cutoffFrequency, VLMoogLadderParameters::rampDuration, 500.0f,
              5000.0f);
}
BENCHMARK(BM_MoogLadderKernel);

void BM_MoogLadderModuleLoop(benchmark::State& state) { runModule(state, VLMoogLadderParameters::module); }
BENCHMARK(BM_MoogLadderModuleLoop);

void BM_DCBlockKernel(benchmark::State& state) {
    std::unique_ptr<VLDSPBase> kernel(createDCBlockDSP(2, 44100.0));
    // With `swing` false the address and range are not used, and the measurement covers steady
    // rendering without parameter changes.
    runKernel(state, *kernel, 0, 0, 0.0f, 0.0f, false);
}
BENCHMARK(BM_DCBlockKernel);

void BM_DCBlockModuleLoop(benchmark::State& state) {
    // The function table is built by hand here, in the order create, init, compute, destroy that
    // `runModule` relies on.
    runModule(state, VLFilterModule<sp_dcblock>{sp_dcblock_create, sp_dcblock_init, sp_dcblock_compute,
                                                sp_dcblock_destroy});
}
BENCHMARK(BM_DCBlockModuleLoop);

// A member's kernel with the parameter at `address` swinging between `low` and `high`.
void memberKernel(benchmark::State& state, VLDSPBase* (*make)(int, double), AUParameterAddress rampDuration,
                  AUParameterAddress address, float low, float high) {
    std::unique_ptr<VLDSPBase> kernel(make(2, 44100.0));
    runKernel(state, *kernel, address, rampDuration, low, high);
}

// Each member: its kernel with its frequency gliding, then the plain loop of its module.
#define VL_FILTER_BENCHMARKS(Member, Address, low, high)                                                       \
    BENCHMARK_CAPTURE(memberKernel, Member, create##Member##DSP, VL##Member##Parameters::rampDuration, Address, low, \
                      high);                                                                                   \
    BENCHMARK_CAPTURE(runModule, Member, VL##Member##Parameters::module)

// For this line the macro pastes together `createKorgLowPassFilterDSP` and
// `VLKorgLowPassFilterParameters`, then registers `memberKernel/KorgLowPassFilter` and
// `runModule/KorgLowPassFilter`. A new member needs both names to exist, with `rampDuration` and
// `module` in the parameters type.
VL_FILTER_BENCHMARKS(KorgLowPassFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(RolandTB303Filter, 0, 500.0f, 5000.0f);
// The swing goes to address 1 here, unlike the other members, which use address 0.
VL_FILTER_BENCHMARKS(ThreePoleLowpassFilter, 1, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(LowPassButterworthFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(HighPassButterworthFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(BandPassButterworthFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(BandRejectButterworthFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(ToneFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(ToneComplementFilter, 0, 500.0f, 5000.0f);
// A lower range than the rest, but still a tenfold swing.
VL_FILTER_BENCHMARKS(StringResonator, 0, 100.0f, 1000.0f);
VL_FILTER_BENCHMARKS(ResonantFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(FormantFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(ModalResonanceFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(EqualizerFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(PeakingParametricEqualizerFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(LowShelfParametricEqualizerFilter, 0, 500.0f, 5000.0f);
VL_FILTER_BENCHMARKS(HighShelfParametricEqualizerFilter, 0, 500.0f, 5000.0f);

} // namespace
