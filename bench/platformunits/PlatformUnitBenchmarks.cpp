// Cost of the built-in effect units per stereo frame at 256-frame cycles, against plain loops
// of the same arithmetic, and of each crossfade wrapper's graph against its unit alone.

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/Compressor/VLCompressor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/PeakLimiter/VLPeakLimiter.hpp"
#include "framework/Common/Nodes/Filters/HighPassFilter/VLHighPassFilter.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioIONode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/BiquadFilterDSP.hpp"
#include "platform/avfaudio/DelayDSP.hpp"
#include "platform/avfaudio/DistortionDSP.hpp"
#include "platform/avfaudio/DynamicsProcessorDSP.hpp"
#include "platform/avfaudio/PeakLimiterDSP.hpp"
#include "platform/avfaudio/ReverbDSP.hpp"
#include "platform/avfaudio/TimePitchDSP.hpp"
#include "platform/avfaudio/VarispeedDSP.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace platform;

// Serves as the block size passed to prepare, the length of the buffers and the frames counted per
// iteration, so these cannot drift apart.
constexpr std::uint32_t kFrames = 256;
constexpr double kRate = 44100.0;

// Input and output blocks for two channels, with the arrays of raw pointers that the processors
// take. The pointers refer to this object's own vectors, so the vectors must not be resized after
// construction, and a copied object would still point into the original.
struct Stereo {
    std::vector<float> in[2], out[2];
    const float* ins[2];
    float* outs[2];
    Stereo() {
        for (int c = 0; c < 2; ++c) {
            in[c].resize(kFrames);
            out[c].resize(kFrames);
            // The second channel runs at twice the first one's frequency, so the channels differ:
            // at frame 10 their phases are 0.31 and 0.62. Both peak at about 0.8.
            for (std::uint32_t f = 0; f < kFrames; ++f)
                in[c][f] = 0.8f * std::sin(0.031f * static_cast<float>(f * (c + 1)));
            ins[c] = in[c].data();
            outs[c] = out[c].data();
        }
    }
};

// Times a processor that is handed its input. The same block is fed in each iteration while the
// processor's state carries over, so after the first few iterations the figure reflects steady
// running and not the start-up.
template <class DSP>
void runUnit(benchmark::State& state, std::vector<float> values) {
    DSP dsp;
    // Comes before the first process call and fixes the channel count, rate and block size. It is
    // kept out of the timed loop.
    dsp.prepare(2, kRate, kFrames);
    Stereo b;
    for (auto _ : state) {
        dsp.process(values, b.ins, b.outs, kFrames);
        benchmark::DoNotOptimize(b.out[0].data());
        // Makes the compiler assume that all memory may have been read and written, so output
        // stores are kept and input is loaded again in each iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Collects the initial values in the order of the processor's parameter table. The benchmarks
// below overwrite entries through the processor's enumerators, which relies on those following the
// same order.
template <class DSP>
std::vector<float> defaults() {
    std::vector<float> v;
    for (const auto& p : DSP::kParameters) v.push_back(p.initial);
    return v;
}

void BM_PeakLimiter(benchmark::State& s) { runUnit<PeakLimiterDSP>(s, defaults<PeakLimiterDSP>()); }
// Above full scale after +6 dB of pre-gain: the limiter's full loop.
void BM_PeakLimiterLimiting(benchmark::State& s) {
    auto v = defaults<PeakLimiterDSP>();
    // 6 dB is a factor of about 1.995, so the input's peak of 0.8 rises to about 1.6.
    v[PeakLimiterDSP::preGain] = 6;
    runUnit<PeakLimiterDSP>(s, v);
}
void BM_Distortion(benchmark::State& s) { runUnit<DistortionDSP>(s, defaults<DistortionDSP>()); }
void BM_DistortionEveryStage(benchmark::State& s) {
    auto v = defaults<DistortionDSP>();
    // Sets the ring modulator's mix to 50 and leaves every other value at its default.
    v[DistortionDSP::ringModMix] = 50;
    runUnit<DistortionDSP>(s, v);
}
// The instrument's bit crusher switched off: no final mix, the echo line and the clocks moving.
void BM_DecimatorAtNoMix(benchmark::State& s) {
    auto v = defaults<DistortionDSP>();
    // The three stage mixes are cleared together; decimation, rounding and the final mix then get
    // values of their own.
    v[DistortionDSP::delayMix] = v[DistortionDSP::polynomialMix] = v[DistortionDSP::ringModMix] = 0;
    v[DistortionDSP::decimation] = 0;
    v[DistortionDSP::rounding] = 80;
    v[DistortionDSP::finalMix] = 0;
    runUnit<DistortionDSP>(s, v);
}
void BM_Decimator(benchmark::State& s) {
    auto v = defaults<DistortionDSP>();
    v[DistortionDSP::delayMix] = v[DistortionDSP::polynomialMix] = v[DistortionDSP::ringModMix] = 0;
    // With the final mix at 100 and the other stages' mixes at zero, the bit crusher is what is
    // heard. Decimation and rounding keep their initial values, unlike in BM_DecimatorAtNoMix.
    v[DistortionDSP::finalMix] = 100;
    runUnit<DistortionDSP>(s, v);
}
// The values are given by position, in the processor's parameter order. BM_PlainDelay uses
// matching numbers: 0.3 becomes 13230 frames, and the two 50s become factors of 0.5.
void BM_Delay(benchmark::State& s) { runUnit<DelayDSP>(s, {50, 0.3f, 50, 8000}); }
void BM_DynamicsProcessor(benchmark::State& s) { runUnit<DynamicsProcessorDSP>(s, defaults<DynamicsProcessorDSP>()); }
void BM_HighPassBiquad(benchmark::State& s) {
    runUnit<BiquadFilterDSP<BiquadKind::highPass>>(s, {6900, 0});
}
void BM_LowShelfBiquad(benchmark::State& s) { runUnit<BiquadFilterDSP<BiquadKind::lowShelf>>(s, {80, 6}); }

void BM_Reverb(benchmark::State& s) { runUnit<ReverbDSP>(s, {50, 0, 0.008f, 0.05f, 1, 0.5f, 32}); }

// A processor that pulls its input, fed from a constant buffer as fast as it asks.
class ConstantInput final : public BuiltInEffectInput {
public:
    // Fills both channels to full capacity up front, so a pull during the timed loop has nothing
    // to compute or copy.
    ConstantInput() {
        for (int c = 0; c < 2; ++c) {
            samples_[c].assign(capacity(), 0.0f);
            for (std::size_t i = 0; i < samples_[c].size(); ++i) samples_[c][i] = 0.5f * std::sin(0.031f * i);
            pointers_[c] = samples_[c].data();
        }
    }
    // Ignores the requested count and returns the start of the same samples each time. This adds
    // almost nothing to the measured time, but a caller must not read more than capacity() frames
    // from one pull.
    const float* const* pull(std::uint32_t) noexcept override { return pointers_; }
    // 32 * 256 + 64 = 8256 frames. The constructor sizes the samples by this same value, so the
    // promise made to the processor and the memory behind it agree.
    std::uint32_t capacity() const noexcept override { return 32 * kFrames + 64; }

private:
    std::vector<float> samples_[2];
    const float* pointers_[2];
};

// The counterpart of runUnit for processors that decide for themselves how much input they need.
// They get an object to pull from, because the input consumed per output block can differ from the
// block's length.
template <class DSP>
void runPulling(benchmark::State& state, std::vector<float> values) {
    DSP dsp;
    dsp.prepare(2, kRate, kFrames);
    ConstantInput input;
    // Only the output half is used here; the input comes from ConstantInput.
    Stereo b;
    for (auto _ : state) {
        dsp.render(values, input, b.outs, kFrames);
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_VarispeedRateOne(benchmark::State& s) { runPulling<VarispeedDSP>(s, {1.0f}); }
// At rate 1.5 a block of 256 output frames uses up about 384 input frames, which is why the input
// is pulled and not passed in.
void BM_VarispeedRateOneAndAHalf(benchmark::State& s) { runPulling<VarispeedDSP>(s, {1.5f}); }
void BM_TimePitchIdentity(benchmark::State& s) { runPulling<TimePitchDSP>(s, {1.0f, 0.0f, 8.0f}); }
// 1200 cents are one octave, so the pitch doubles while the rate stays at 1.
void BM_TimePitchOctaveUp(benchmark::State& s) { runPulling<TimePitchDSP>(s, {1.0f, 1200.0f, 8.0f}); }

// What rate 1 and bypass must stay near: a copy of both channels.
void BM_PlainCopy(benchmark::State& state) {
    Stereo b;
    for (auto _ : state) {
        // Each channel is 256 floats, or 1024 bytes.
        for (int c = 0; c < 2; ++c) std::memcpy(b.out[c].data(), b.in[c].data(), kFrames * sizeof(float));
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The crossfade's four mixers as plain loops: the input copied into two branches with their
// gains, the wet branch through (here) nothing, and the two summed.
void BM_PlainFourMixers(benchmark::State& state) {
    Stereo b;
    // The branch buffers are allocated before timing starts, so the loop measures arithmetic and
    // memory traffic without allocation.
    std::vector<float> dry[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
    std::vector<float> wet[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            for (std::uint32_t f = 0; f < kFrames; ++f) {
                const float x = b.in[c][f]; // the input mixer at unity
                // Each branch gets half the signal, so their sum restores the input: 0.8 becomes
                // 0.4 and 0.4, then 0.8 again.
                dry[c][f] = 0.5f * x;
                wet[c][f] = 0.5f * x;
            }
            // The sum is a separate pass over finished branch buffers, as between nodes of a
            // graph. Merging it into the loop above would remove the intermediate loads this
            // benchmark is meant to count.
            for (std::uint32_t f = 0; f < kFrames; ++f) b.out[c][f] = dry[c][f] + wet[c][f];
        }
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Plain loops of the same arithmetic.
void BM_PlainBiquad(benchmark::State& state) {
    Stereo b;
    // Two state values per channel, kept outside the timed loop so the filter runs on from block
    // to block.
    double z[2][2] = {};
    // The b values add up to 0, so a constant input settles to silence, as in a high-pass filter.
    // The poles have magnitude sqrt(0.2), about 0.45, so the state stays bounded over any number
    // of iterations.
    const double b0 = 0.3, b1 = -0.6, b2 = 0.3, a1 = -0.4, a2 = 0.2;
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t f = 0; f < kFrames; ++f) {
                const double x = b.in[c][f];
                const double y = b0 * x + z[c][0];
                // Transposed direct form II. This line needs the old z[c][1], so it must run
                // before the next one replaces it. From a zero state, x = 1 gives y = 0.3, then
                // states of -0.48 and 0.24.
                z[c][0] = b1 * x - a1 * y + z[c][1];
                z[c][1] = b2 * x - a2 * y;
                b.out[c][f] = static_cast<float>(y);
            }
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PlainDynamics(benchmark::State& state) {
    Stereo b;
    // One envelope for both channels, carried across iterations.
    float env = 0;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            // The louder channel drives a single gain for both, so the balance between left and
            // right does not shift.
            const float peak = std::max(std::fabs(b.in[0][f]), std::fabs(b.in[1][f]));
            // Moves the envelope 1% of the way to the peak, at the same speed up and down. With a
            // peak of 0.5 it goes from 0 to 0.005, then to 0.00995.
            env += (peak - env) * 0.01f;
            // The small offset keeps the logarithm finite for silence: an envelope of 0 reads as
            // -120 dB.
            const float l = 20.0f * std::log10(env + 1e-6f);
            // Below -20 dB the level passes unchanged. Above it, tanh bends the curve smoothly
            // towards a ceiling of -15 dB: a level of -10 gives -20 + 5 * tanh(2), about -15.2.
            const float o = l > -20 ? -20 + 5 * std::tanh((l + 20) / 5) : l;
            // Turns the difference in dB into a factor, 0.05 being 1/20. Levels below the
            // threshold give 0 dB and so a gain of 1; the -10 dB example gives about 0.55.
            const float g = std::pow(10.0f, (o - l) * 0.05f);
            b.out[0][f] = b.in[0][f] * g;
            b.out[1][f] = b.in[1][f] * g;
        }
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PlainDelay(benchmark::State& state) {
    Stereo b;
    // 131072 frames per channel. The length is a power of two so that an index can be wrapped with
    // a mask in place of a division, and it must exceed the delay.
    std::vector<float> line[2] = {std::vector<float>(1 << 17), std::vector<float>(1 << 17)};
    float lp[2] = {};
    std::uint32_t w = 0;
    // 13230 frames are 0.3 s at 44100 Hz.
    const std::uint32_t mask = (1 << 17) - 1, whole = 13230;
    const float fraction = 0.25f, a = 0.7f, gain = 0.5f, mix = 0.5f;
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c) {
            // Both channels start from the same write position, so each works on its own copy; w
            // itself moves only after both are done.
            std::uint32_t p = w;
            for (std::uint32_t f = 0; f < kFrames; ++f, ++p) {
                // Near the start p - whole wraps below zero as an unsigned number, and the mask
                // still yields the right slot: p = 0 gives 131072 - 13230 = 117842. The second
                // sample is one frame older, so a fraction of 0.25 makes the delay 13230.25
                // frames.
                const float newer = line[c][(p - whole) & mask], older = line[c][(p - whole - 1) & mask];
                // A one-pole low-pass on the delayed signal: the state moves 70% of the way to the
                // interpolated sample.
                lp[c] += a * (newer + (older - newer) * fraction - lp[c]);
                // The filtered echo goes back into the line at half level, so repeats die away and
                // the line cannot build up.
                line[c][p & mask] = b.in[c][f] + gain * lp[c];
                // Blends from dry to wet; at a mix of 0.5 the result is the mean of the input and
                // the echo.
                b.out[c][f] = b.in[c][f] + mix * (lp[c] - b.in[c][f]);
            }
        }
        // The counter may run past the line's length and even overflow, since each access masks it
        // and 2^32 is a multiple of the length.
        w += kFrames;
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The distortion's per-sample floor: its soft clipper alone, tanh of every sample.
void BM_PlainTanh(benchmark::State& state) {
    Stereo b;
    for (auto _ : state) {
        // The input is halved first, so the argument peaks at about 0.4, where tanh gives about
        // 0.38.
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t f = 0; f < kFrames; ++f) b.out[c][f] = std::tanh(0.5f * b.in[c][f]);
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// A crossfade wrapper's graph, or its unit alone, rendered by an offline engine from a
// constant source; one item is one stereo frame.
class ConstantSource : public AVAudioNode {
public:
    // With no inputs this node starts the chain: nothing is pulled from upstream when it renders.
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    // Writes 0.5 to each channel for the whole cycle, so the source adds only a plain fill to the
    // measured graph.
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < cycle.frameCount; ++f) output.channel(c)[f] = 0.5f;
    }
};

// `build` receives the source, makes whatever lies behind it and returns the last node, which is
// connected to the output here. Wrapper and bare unit thus share the same engine, source and
// format.
void runGraph(benchmark::State& state,
              const std::function<std::shared_ptr<AVAudioNode>(const std::shared_ptr<VLNode>&)> build) {
    VLSettings::setEnableLogging(false);
    // A fresh engine is installed for each run, before the source and `build`, because code called
    // from here looks the engine up through VLManager.
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
    auto engine = VLManager::engine();
    const auto format = *AVAudioFormat::standardFormat(kRate, 2);
    // Offline rendering needs no audio device and runs as fast as the processor allows. It is
    // enabled before the engine starts, with a limit of 4096 frames that covers the 256 asked for
    // per iteration.
    engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 4096);
    auto source = std::make_shared<VLNode>(std::make_shared<ConstantSource>(), true);
    auto last = build(source);
    engine->connect(last, engine->outputNode(), format);
    engine->start();
    auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 4096);
    // The loop body is one whole pull through the graph; its result is marked as used so the call
    // is kept.
    for (auto _ : state) benchmark::DoNotOptimize(engine->renderOffline(kFrames, *buffer));
    state.SetItemsProcessed(state.iterations() * kFrames);
    engine->stop();
}

template <class Node>
void runWrapper(benchmark::State& state) {
    // Declared outside the lambda so that the wrapper outlives `build`, which returns only its
    // inner audio node. Otherwise the wrapper would be destroyed before rendering began.
    std::shared_ptr<Node> node;
    runGraph(state, [&](const std::shared_ptr<VLNode>& source) {
        node = std::make_shared<Node>(source);
        // Halfway between dry and wet, so that both branches contribute to the output.
        node->setDryWetMix(0.5);
        return node->avAudioNode();
    });
}

void runUnitAlone(benchmark::State& state, const AudioComponentDescription& description) {
    runGraph(state, [&](const std::shared_ptr<VLNode>& source) -> std::shared_ptr<AVAudioNode> {
        auto effect = AVAudioUnitEffect::create(description);
        // A node has to be attached to the engine before it can be connected, so this comes ahead
        // of connect.
        VLManager::engine()->attach(effect);
        VLManager::engine()->connect(source->avAudioNode(), effect, *AVAudioFormat::standardFormat(kRate, 2));
        return effect;
    });
}

void BM_PeakLimiterWrapperGraph(benchmark::State& s) { runWrapper<VLPeakLimiter>(s); }
// The description comes from the wrapper's own class, so both graphs run the same kind of unit and
// the difference between them is the cost of the wrapping.
void BM_PeakLimiterUnitAlone(benchmark::State& s) { runUnitAlone(s, VLPeakLimiter::ComponentDescription()); }
void BM_CompressorWrapperGraph(benchmark::State& s) { runWrapper<VLCompressor>(s); }
void BM_CompressorUnitAlone(benchmark::State& s) { runUnitAlone(s, VLCompressor::ComponentDescription()); }
void BM_HighPassWrapperGraph(benchmark::State& s) { runWrapper<VLHighPassFilter>(s); }
void BM_HighPassUnitAlone(benchmark::State& s) { runUnitAlone(s, VLHighPassFilter::ComponentDescription()); }

} // namespace

// Units are registered near the plain loops they are compared with, and each wrapper graph
// directly before its unit alone, which keeps related figures together in the results.
BENCHMARK(BM_PeakLimiter);
BENCHMARK(BM_PeakLimiterLimiting);
BENCHMARK(BM_Distortion);
BENCHMARK(BM_DistortionEveryStage);
BENCHMARK(BM_Decimator);
BENCHMARK(BM_DecimatorAtNoMix);
BENCHMARK(BM_Delay);
BENCHMARK(BM_PlainDelay);
BENCHMARK(BM_PlainTanh);
BENCHMARK(BM_DynamicsProcessor);
BENCHMARK(BM_PlainDynamics);
BENCHMARK(BM_HighPassBiquad);
BENCHMARK(BM_LowShelfBiquad);
BENCHMARK(BM_PlainBiquad);
BENCHMARK(BM_Reverb);
BENCHMARK(BM_VarispeedRateOne);
BENCHMARK(BM_VarispeedRateOneAndAHalf);
BENCHMARK(BM_TimePitchIdentity);
BENCHMARK(BM_TimePitchOctaveUp);
BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_PlainFourMixers);
BENCHMARK(BM_PeakLimiterWrapperGraph);
BENCHMARK(BM_PeakLimiterUnitAlone);
BENCHMARK(BM_CompressorWrapperGraph);
BENCHMARK(BM_CompressorUnitAlone);
BENCHMARK(BM_HighPassWrapperGraph);
BENCHMARK(BM_HighPassUnitAlone);
