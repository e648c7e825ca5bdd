// Cost per voice per sample of the pulse-width and morphing oscillator banks and filter
// synths for 1, 16, 64 and 128 held voices at 256-frame cycles, with the vibrato (and the
// filter LFO) off and on, against plain loops of the same arithmetic; and of one ladder step,
// alone and four side by side.
// The figure is the counter "per_voice_sample" (seconds).

#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/MorphingOscillatorFilterSynth/VLMorphingOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/FilterPolysynths/PWMOscillatorFilterSynth/VLPWMOscillatorFilterSynthDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/MorphingOscillatorBank/VLMorphingOscillatorBankDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/PWMOscillatorBank/VLPWMOscillatorBankDSPKernel.hpp"
#include "platform/soundpipe/sp_moogladder.hpp"
#include "platform/soundpipe/sp_wavetable.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <type_traits>
#include <vector>

namespace {

constexpr std::uint32_t kFrames = 256;
constexpr std::uint32_t kTableSize = 4096;

// The list holds raw pointers into the two vectors, so a copy would go on writing to the
// original's samples.
struct StereoOut {
    std::vector<float> left = std::vector<float>(kFrames);
    std::vector<float> right = std::vector<float>(kFrames);
    AudioBufferList list;
    StereoOut() {
        list.mNumberBuffers = 2;
        list.mBuffers[0] = {1, kFrames * 4, left.data()};
        list.mBuffers[1] = {1, kFrames * 4, right.data()};
    }
};

// The counter is multiplied by the number of iterations, divided by the time and then inverted,
// which leaves seconds per voice and sample. For 16 voices a pass is 16 * 256 = 4096
// voice-samples; 1000 passes in 0.04 s give about 9.8e-9.
void perVoiceSample(benchmark::State& state, std::int64_t voices) {
    state.counters["per_voice_sample"] =
        benchmark::Counter(static_cast<double>(voices * kFrames),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A kernel at 44100 Hz with its tables (sines) and `voices` held notes from note 20 up.
template <class Kernel>
std::unique_ptr<Kernel> heldVoices(int voices, bool modulated) {
    auto kernel = std::make_unique<Kernel>();
    kernel->init(2, 44100.0);
    kernel->reset();
    // Each table is given its size before its samples are written. All of them get the same single
    // sine period, with the peak at index 1024.
    for (std::uint32_t t = 0; t < Kernel::kTableCount; ++t) {
        kernel->tables().setup(t, kTableSize);
        for (std::uint32_t i = 0; i < kTableSize; ++i)
            kernel->tables().write(t, i, static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kTableSize)));
    }
    kernel->setDirectly(0, 0.0f); // attack
    if (modulated) {
        // These numeric addresses are shared by every kernel this template is used with, so the
        // kernels must agree on their meaning.
        kernel->setDirectly(5, 0.5f); // vibrato depth
        kernel->setDirectly(6, 5.0f); // vibrato rate
        // The test is made at compile time, so a plain bank is never sent a filter address.
        if constexpr (std::is_base_of_v<VLFilterSynthDSPKernel, Kernel>) {
            kernel->setDirectly(VLFilterSynthParameters::filterLFODepth, 0.5f);
            kernel->setDirectly(VLFilterSynthParameters::filterLFORate, 2.0f);
        }
    }
    if constexpr (std::is_base_of_v<VLFilterSynthDSPKernel, Kernel>)
        kernel->setDirectly(VLFilterSynthParameters::filterCutoffFrequency, 3000.0f);
    // The remainder keeps note numbers within 20 to 127: v = 107 gives 127 and v = 108 starts
    // again at 20. The frequency does not wrap, so each voice has its own pitch, from 110 Hz up in
    // steps of 7 Hz.
    for (int v = 0; v < voices; ++v) kernel->startNote(20 + v % 108, 100, 110.0f + 7.0f * static_cast<float>(v));
    return kernel;
}

// Building the kernel and starting its notes happens outside the timed loop. No note is stopped,
// and the time stamp moves on by one cycle per pass, so the kernel sees one continuous stretch of
// time.
template <class Kernel>
void voices(benchmark::State& state, bool modulated) {
    const int count = static_cast<int>(state.range(0));
    auto kernel = heldVoices<Kernel>(count, modulated);
    StereoOut out;
    AudioTimeStamp stamp;
    for (auto _ : state) {
        kernel->setBuffer(&out.list);
        kernel->renderCycle(&stamp, kFrames, nullptr);
        benchmark::DoNotOptimize(out.left.data());
        stamp.mSampleTime += kFrames;
    }
    perVoiceSample(state, count);
}

// The BENCHMARK lines below take functions with the state as their only argument, so each wrapper
// fixes one kernel type and whether it is modulated.
void PWMBank(benchmark::State& s) { voices<VLPWMOscillatorBankDSPKernel>(s, false); }
void PWMBankVibrato(benchmark::State& s) { voices<VLPWMOscillatorBankDSPKernel>(s, true); }
void MorphBank(benchmark::State& s) { voices<VLMorphingOscillatorBankDSPKernel>(s, false); }
void MorphBankVibrato(benchmark::State& s) { voices<VLMorphingOscillatorBankDSPKernel>(s, true); }
void PWMFilterSynth(benchmark::State& s) { voices<VLPWMOscillatorFilterSynthDSPKernel>(s, false); }
void PWMFilterSynthModulated(benchmark::State& s) { voices<VLPWMOscillatorFilterSynthDSPKernel>(s, true); }
void MorphFilterSynth(benchmark::State& s) { voices<VLMorphingOscillatorFilterSynthDSPKernel>(s, false); }
void MorphFilterSynthModulated(benchmark::State& s) { voices<VLMorphingOscillatorFilterSynthDSPKernel>(s, true); }

BENCHMARK(PWMBank)->Arg(1)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(PWMBankVibrato)->Arg(1)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(MorphBank)->Arg(1)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(MorphBankVibrato)->Arg(1)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(PWMFilterSynth)->Arg(1)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(PWMFilterSynthModulated)->Arg(1)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(MorphFilterSynth)->Arg(1)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(MorphFilterSynthModulated)->Arg(1)->Arg(16)->Arg(64)->Arg(128);

// The plain loop of a morph voice's arithmetic: per frame the vibrato factor (shared), the
// frequency, two interpolated table reads and their mix, scaled and summed; with `filter`,
// one ladder step as well.
void plainMorphVoices(benchmark::State& state, bool filter, bool lfo = false) {
    const int count = static_cast<int>(state.range(0));
    sp_ftbl table;
    table.storage.resize(kTableSize);
    for (std::uint32_t i = 0; i < kTableSize; ++i)
        table.storage[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kTableSize));
    // Taken after the resize, since growing the storage later could move it and leave this pointer
    // dangling.
    table.tbl = table.storage.data();
    table.size = kTableSize;
    std::vector<std::uint32_t> phases(static_cast<std::size_t>(count));
    std::vector<sp_moogladder> ladders(static_cast<std::size_t>(count));
    sp_data data;
    // One ladder per voice, because a ladder carries its filter state from sample to sample and
    // sharing it would mix the voices.
    for (auto& l : ladders) {
        sp_moogladder_init(&data, &l);
        l.freq = 3000.0f;
        l.res = 0.0f;
    }
    // Vibrato and cutoff are worked out once per frame and then read by all voices. Without the
    // LFO the cutoff stays at the 3000 filled in here.
    std::vector<float> vibrato(kFrames), cutoff(kFrames, 3000.0f), mix(kFrames);
    double phase = 0.0;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            // Half a semitone up or down at 5 Hz: at the peak the factor is 2^(0.5/12), about
            // 1.029, which takes 110 Hz to about 113.2 Hz.
            vibrato[i] = std::exp2(0.5f / 12.0f * std::sin(static_cast<float>(2.0 * std::numbers::pi * phase)));
            // Half an octave either way, so the cutoff moves between about 2121 and 4243. The
            // sine's argument is half the vibrato's, which makes this 2.5 Hz.
            if (lfo) cutoff[i] = 3000.0f * std::exp2(0.5f * std::sin(static_cast<float>(std::numbers::pi * phase)));
            phase += 5.0 / 44100.0;
        }
        for (int v = 0; v < count; ++v) {
            // The same pitches as heldVoices gives its notes.
            const float bent = 110.0f + 7.0f * static_cast<float>(v);
            // The phase is worked on in a local and stored after the block, so the next pass
            // continues where this one stopped. It is unsigned, so overflow in the addition wraps
            // with a defined result.
            std::uint32_t p = phases[static_cast<std::size_t>(v)];
            sp_moogladder& ladder = ladders[static_cast<std::size_t>(v)];
            for (std::uint32_t i = 0; i < kFrames; ++i) {
                const float a = platform::soundpipe::readTable(table, p);
                const float b = platform::soundpipe::readTable(table, p);
                float x = 0.78f * (a + (b - a) * 0.5f);
                // The ladder runs before the sum, as each voice is filtered by itself.
                if (filter) {
                    ladder.freq = cutoff[i];
                    x = platform::soundpipe::moogladderStep(ladder, x);
                }
                mix[i] += x;
                p += platform::soundpipe::phaseIncrement(bent * vibrato[i], 1.0 / 44100.0);
            }
            phases[static_cast<std::size_t>(v)] = p;
        }
        benchmark::DoNotOptimize(mix.data());
    }
    perVoiceSample(state, count);
}

// The LFO argument is left at its default of false in these two, so the cutoff handed to the
// ladder is the same value in every frame.
void PlainMorphVoiceLoop(benchmark::State& s) { plainMorphVoices(s, false); }
void PlainMorphFilterVoiceLoop(benchmark::State& s) { plainMorphVoices(s, true); }
// With the filter LFO on: the ladder's cutoff moves, and is retuned, every frame.
void PlainMorphFilterVoiceLoopWithLFO(benchmark::State& s) { plainMorphVoices(s, true, true); }
// The voice counts match those of the kernel benchmarks above, so each plain figure has a kernel
// figure to compare with.
BENCHMARK(PlainMorphFilterVoiceLoopWithLFO)->Arg(1)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(PlainMorphVoiceLoop)->Arg(1)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(PlainMorphFilterVoiceLoop)->Arg(1)->Arg(16)->Arg(64)->Arg(128);

// One ladder step per sample at a fixed cutoff and resonance.
void LadderStep(benchmark::State& state) {
    sp_data data;
    sp_moogladder ladder;
    sp_moogladder_init(&data, &ladder);
    ladder.freq = 1200.0f;
    ladder.res = 0.6f;
    std::vector<float> x(kFrames);
    // A square wave with a period of 64 samples, so the buffer holds four whole periods.
    for (std::uint32_t i = 0; i < kFrames; ++i) x[i] = (i % 64) < 32 ? 0.5f : -0.5f;
    for (auto _ : state) {
        // The output becomes the next pass's input, so every pass depends on the one before. The
        // added 0.5 keeps the input from dying away even if the ladder's output falls to zero.
        for (std::uint32_t i = 0; i < kFrames; ++i) x[i] = platform::soundpipe::moogladderStep(ladder, x[i]) + 0.5f;
        benchmark::DoNotOptimize(x.data());
    }
    // Counted as one voice: 256 ladder steps per pass.
    perVoiceSample(state, 1);
}
BENCHMARK(LadderStep);

// Four ladders stepped side by side, as the filter synths run their voices' ladders: the
// figure is the cost of one ladder's step when the processor overlaps the four.
void LadderStepFourSideBySide(benchmark::State& state) {
    // Four separate states with cutoffs of 1200, 1300, 1400 and 1500.
    sp_data data;
    sp_moogladder ladders[4];
    for (int g = 0; g < 4; ++g) {
        sp_moogladder_init(&data, &ladders[g]);
        ladders[g].freq = 1200.0f + 100.0f * static_cast<float>(g);
        ladders[g].res = 0.6f;
    }
    std::vector<float> x(kFrames), y(kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) x[i] = (i % 64) < 32 ? 0.5f : -0.5f;
    for (auto _ : state) {
        // The states are worked on as local copies and written back after the block, so the
        // filters carry on from pass to pass.
        sp_moogladder local[4] = {ladders[0], ladders[1], ladders[2], ladders[3]};
        // Frames are the outer loop and ladders the inner one. A ladder's step needs its own
        // previous step, but the four within a frame do not need each other and can overlap; with
        // the loops swapped, each ladder would run as one long dependent chain.
        for (std::uint32_t i = 0; i < kFrames; ++i)
            for (auto& ladder : local) y[i] += platform::soundpipe::moogladderStep(ladder, x[i]);
        for (int g = 0; g < 4; ++g) ladders[g] = local[g];
        benchmark::DoNotOptimize(y.data());
    }
    // Four steps are made per frame, 1024 per pass, so the figure is for one ladder's step and
    // compares directly with LadderStep.
    perVoiceSample(state, 4);
}
BENCHMARK(LadderStepFourSideBySide);

} // namespace
