// Cost of the generator kernels per output frame (two channels) at 256-frame cycles while
// their frequency glides, against plain loops of the same arithmetic, and of the two voice
// oscillators rendered through their units.

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillator.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillatorDSP.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillator.hpp"
#include "framework/Common/Nodes/Generators/Noise/BrownianNoise/VLBrownianNoiseDSP.hpp"
#include "framework/Common/Nodes/Generators/Noise/PinkNoise/VLPinkNoiseDSP.hpp"
#include "framework/Common/Nodes/Generators/Noise/WhiteNoise/VLWhiteNoiseDSP.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/FMOscillator/VLFMOscillatorDSP.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/PhaseDistortionOscillator/VLPhaseDistortionOscillatorDSP.hpp"
#include "platform/soundpipe/sp_blsquare.hpp"
#include "platform/soundpipe/sp_oscmorph.hpp"
#include "platform/soundpipe/sp_wavetable.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Frames per cycle. It has to stay a multiple of 8, because `runPlain` writes in groups of 8 and
// would otherwise run past the end of the buffers.
constexpr std::uint32_t kFrames = 256;
// Points in each waveform table. `sineAt` spreads one period over this count, so tables filled
// from it must have this size.
constexpr std::uint32_t kTableSize = 4096;

// A stereo output buffer and the list over it. The vectors are built by their member initialisers
// before the constructor body runs, so the pointers taken there are valid. They stay valid as long
// as the object lives and the vectors are not resized.
struct StereoOut {
    std::vector<float> left = std::vector<float>(kFrames);
    std::vector<float> right = std::vector<float>(kFrames);
    AudioBufferList list;
    StereoOut() {
        list.mNumberBuffers = 2;
        list.mBuffers[0].mData = left.data();
        list.mBuffers[1].mData = right.data();
        list.mBuffers[0].mDataByteSize = list.mBuffers[1].mDataByteSize = kFrames * sizeof(float);
    }
};

// One period over the table: index 1024 gives 1.0 and index 4095 stops one step short of the
// start, so wrapping back to index 0 continues the wave.
float sineAt(std::uint32_t i) { return static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kTableSize)); }

// A record and a sine table of `kTableSize` points on it, for the plain loops.
struct SineRecord {
    sp_data* sp = nullptr;
    sp_ftbl* table = nullptr;
    SineRecord() {
        // The record comes first because the table is created through it; the destructor goes the
        // other way.
        sp_create(&sp);
        sp_ftbl_create(sp, &table, kTableSize);
        for (std::uint32_t i = 0; i < kTableSize; ++i) table->tbl[i] = sineAt(i);
    }
    ~SineRecord() {
        sp_ftbl_destroy(&table);
        sp_destroy(&sp);
    }
};

// The value the benchmarks glide: `low` to `high` and back (200 to 2000 Hz unless given), a new
// one-second swing each second.
struct FrequencySwing {
    // `low` and `highValue` are the first two members so that a braced pair such as {0.2f, 1.0f}
    // sets the range and leaves the time and direction at their defaults.
    float low = 200.0f;
    float highValue = 2000.0f;
    std::int64_t t = 0;
    // False at first, so the first call of `nextCycle` turns the swing upward.
    bool high = false;
    // Whether a new swing starts in the cycle at `t`; moves on by one cycle.
    bool nextCycle() noexcept {
        // Tested before `t` advances. A cycle starts a swing when it begins less than 256 frames
        // past a multiple of 44100: t = 0 does, 44032 does not, 44288 does with a remainder of
        // 188. The call changes state, so it must be made once per cycle.
        const bool starts = t % 44100 < kFrames;
        if (starts) high = !high;
        t += kFrames;
        return starts;
    }
    float target() const noexcept { return high ? highValue : low; }
    // The plain form: the straight line of the current swing at the frame `t + f`.
    float at(std::uint32_t f) const noexcept {
        // A swing starts from the end opposite to its target. Halfway through a rising default
        // swing, at remainder 22050, the value is 200 + 1800 x 0.5 = 1100.
        const float from = high ? low : highValue;
        return from + (target() - from) * static_cast<float>((t + f) % 44100) / 44100.0f;
    }
};

// A started kernel rendered cycle by cycle while the parameter at `address` glides.
void runKernel(benchmark::State& state, VLDSPBase& kernel, AUParameterAddress address, AUParameterAddress rampDuration,
               FrequencySwing swing = {}) {
    StereoOut out;
    // Generators have no input, so the input list is null.
    kernel.setBuffers(nullptr, &out.list);
    // Set before the first frequency change so that the glides last one second, the length of a
    // swing.
    kernel.setParameter(rampDuration, 1.0f, false);
    kernel.start();
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    for (auto _ : state) {
        // `swing` is passed by value, so each run begins at time 0 and the caller's constant is
        // not altered. The new target is sent in one cycle per second; the kernel does the gliding
        // between.
        if (swing.nextCycle()) kernel.setParameter(address, swing.target(), false);
        kernel.processWithEvents(&t, kFrames, nullptr);
        t.mSampleTime += kFrames;
        benchmark::DoNotOptimize(out.left.data());
    }
    // Items are frames, not channel-samples: 256 per iteration, although two channels are written.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// A plain loop: `sample(frequency)` once per frame, the frequency read every 8 frames; the
// argument `first` tells `sample` that the frequency is new.
template <class Sample>
void runPlain(benchmark::State& state, Sample sample, FrequencySwing swing = {}) {
    StereoOut out;
    for (auto _ : state) {
        // 256 frames in steps of 8 give 32 frequency readings per cycle.
        for (std::uint32_t f = 0; f < kFrames; f += 8) {
            const float frequency = swing.at(f);
            // `sample` runs once per frame and its value goes to both channels. `i == f` is true
            // for the first frame of a group, which lets a callback do its frequency-dependent
            // work once per 8 frames.
            for (std::uint32_t i = f; i < f + 8; ++i) out.left[i] = out.right[i] = sample(frequency, i == f);
        }
        // Moves on after the cycle's samples are made, since `at` reads the position from `t`.
        swing.nextCycle();
        benchmark::DoNotOptimize(out.left.data());
        // The pointer above covers the left channel; the clobber makes the compiler treat the
        // writes to the right channel as needed too.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// A unit made and allocated as the engine does, started, rendered cycle by cycle.
void runUnit(benchmark::State& state, AUAudioUnit& unit, VLAudioUnitBase& base, AUParameterAddress rampDuration) {
    (void)unit.allocateRenderResources();
    // The order is allocate, set the ramp, start, render, deallocate. `unit` and `base` are two
    // views of the same object, since the callers pass `*unit` for both.
    base.setParameterWithAddress(rampDuration, 1.0f);
    base.start();
    StereoOut out;
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    FrequencySwing swing;
    // Looked up once before the loop, so the search in the parameter tree is not part of the
    // measured time.
    const auto frequency = unit.parameterTree()->parameterWithAddress(0);
    // Stands in for an upstream source: it returns 0, the success status, and writes nothing.
    auto pull = [](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t, std::int64_t,
                   AudioBufferList*) -> OSStatus { return 0; };
    for (auto _ : state) {
        // The change goes through the parameter tree instead of straight to a kernel, so its cost
        // is included in the cycles that begin a swing.
        if (swing.nextCycle()) frequency->setValue(swing.target());
        // Cleared for each cycle because `render` receives a pointer to the flags and could change
        // them.
        AudioUnitRenderActionFlags flags = 0;
        benchmark::DoNotOptimize(unit.render(&flags, &t, kFrames, 0, &out.list, pull));
        t.mSampleTime += kFrames;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    unit.deallocateRenderResources();
}

// Fills the tables of a freshly made kernel, then initialises and resets it. It takes over the raw
// pointer and returns it as the owner. With `four` it fills four individual waveforms, otherwise
// the single one.
std::unique_ptr<VLDSPBase> withSineTables(VLDSPBase* kernel, bool four) {
    for (std::uint32_t w = 0; w < (four ? 4u : 1u); ++w) {
        if (four) kernel->setupIndividualWaveform(w, kTableSize);
        else kernel->setupWaveform(kTableSize);
        for (std::uint32_t i = 0; i < kTableSize; ++i) {
            // The four tables differ in level: 1.0, 0.8, 0.6 and 0.4 for w = 0 to 3.
            if (four) kernel->setIndividualWaveformValue(w, i, sineAt(i) * (1.0f - 0.2f * w));
            else kernel->setWaveformValue(i, sineAt(i));
        }
    }
    // Runs after the tables are filled, with the same channel count and sample rate that the
    // callers gave the create function.
    kernel->init(2, 44100.0);
    kernel->reset();
    return std::unique_ptr<VLDSPBase>(kernel);
}

// The oscillator kernels.

void BM_OscillatorKernel(benchmark::State& state) {
    auto k = withSineTables(createOscillatorDSP(2, 44100.0), false);
    runKernel(state, *k, VLOscillatorParameters::frequency, VLOscillatorParameters::rampDuration);
}
BENCHMARK(BM_OscillatorKernel);

// At rest: every ramp holds, so the whole cycle is one run.
void BM_OscillatorKernelAtRest(benchmark::State& state) {
    // No parameter is set after this, so unlike `runKernel` there is no glide to follow.
    auto k = withSineTables(createOscillatorDSP(2, 44100.0), false);
    StereoOut out;
    k->setBuffers(nullptr, &out.list);
    k->start();
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    for (auto _ : state) {
        k->processWithEvents(&t, kFrames, nullptr);
        t.mSampleTime += kFrames;
        benchmark::DoNotOptimize(out.left.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_OscillatorKernelAtRest);

void BM_PlainInterpolatingTableLoop(benchmark::State& state) {
    SineRecord r;
    const sp_ftbl* table = r.table;
    // The phase is an unsigned 32-bit value, so adding the increment wraps modulo 2^32 and the
    // loop needs no range test.
    std::uint32_t phase = 0, increment = 0;
    runPlain(state, [&](float frequency, bool changed) {
        // The increment is worked out on the first of each 8 frames and reused for the other 7.
        if (changed) increment = platform::soundpipe::phaseIncrement(frequency, 1.0 / 44100.0);
        // Read before the phase advances, so the first sample comes from phase 0.
        const float x = platform::soundpipe::readTable(*table, phase);
        phase += increment;
        return x;
    });
}
BENCHMARK(BM_PlainInterpolatingTableLoop);

void BM_MorphingOscillatorKernel(benchmark::State& state) {
    auto k = withSineTables(createMorphingOscillatorDSP(2, 44100.0), true);
    // The position matches `wtpos` in `BM_PlainMorphLoop`; change both together or the two no
    // longer do the same work.
    k->setParameter(VLMorphingOscillatorParameters::index, 0.4f, true);
    runKernel(state, *k, VLMorphingOscillatorParameters::frequency, VLMorphingOscillatorParameters::rampDuration);
}
BENCHMARK(BM_MorphingOscillatorKernel);

void BM_PlainMorphLoop(benchmark::State& state) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_ftbl* tables[4] = {};
    for (auto*& t : tables) {
        sp_ftbl_create(sp, &t, kTableSize);
        // The four tables hold the same full-level sine here, unlike the scaled ones that
        // `withSineTables` writes.
        for (std::uint32_t i = 0; i < kTableSize; ++i) t->tbl[i] = sineAt(i);
    }
    sp_oscmorph* osc = nullptr;
    sp_oscmorph_create(&osc);
    sp_oscmorph_init(sp, osc, tables, 4, 0.0f);
    // Set after `sp_oscmorph_init`, which is given a starting position of its own.
    osc->wtpos = 0.4f;
    // The flag is ignored: the frequency is stored for each frame, and the module handles it
    // within its compute call.
    runPlain(state, [&](float frequency, bool) {
        osc->freq = frequency;
        float x = 0.0f;
        sp_oscmorph_compute(sp, osc, nullptr, &x);
        return x;
    });
    // Torn down in reverse: the oscillator that was given the tables, then the tables, then the
    // record they were created through.
    sp_oscmorph_destroy(&osc);
    for (auto*& t : tables) sp_ftbl_destroy(&t);
    sp_destroy(&sp);
}
BENCHMARK(BM_PlainMorphLoop);

void BM_PWMOscillatorKernel(benchmark::State& state) {
    std::unique_ptr<VLDSPBase> k(createPWMOscillatorDSP(2, 44100.0));
    // The same width as `pulse->width` in `BM_PlainPulseLoop`. No waveform is loaded for this
    // kernel.
    k->setParameter(VLPWMOscillatorParameters::pulseWidth, 0.3f, true);
    runKernel(state, *k, VLPWMOscillatorParameters::frequency, VLPWMOscillatorParameters::rampDuration);
}
BENCHMARK(BM_PWMOscillatorKernel);

void BM_PlainPulseLoop(benchmark::State& state) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_blsquare* pulse = nullptr;
    sp_blsquare_create(&pulse);
    sp_blsquare_init(sp, pulse);
    // Set after the init call so that initialisation cannot replace it.
    pulse->width = 0.3f;
    runPlain(state, [&](float frequency, bool) {
        pulse->freq = frequency;
        float x = 0.0f;
        sp_blsquare_compute(sp, pulse, nullptr, &x);
        return x;
    });
    sp_blsquare_destroy(&pulse);
    sp_destroy(&sp);
}
BENCHMARK(BM_PlainPulseLoop);

void BM_FMOscillatorKernel(benchmark::State& state) {
    auto k = withSineTables(createFMOscillatorDSP(2, 44100.0), false);
    // Matches `osc.indx` in `BM_PlainFMLoop`, so both run at the same modulation depth.
    k->setParameter(VLFMOscillatorParameters::modulationIndex, 2.0f, true);
    runKernel(state, *k, VLFMOscillatorParameters::baseFrequency, VLFMOscillatorParameters::rampDuration);
}
BENCHMARK(BM_FMOscillatorKernel);

void BM_PlainFMLoop(benchmark::State& state) {
    SineRecord r;
    // The module lives on the stack and needs no create or destroy call. It is initialised with
    // the table of `r`, which is declared first and therefore outlives it.
    sp_fosc osc;
    sp_fosc_init(r.sp, &osc, r.table);
    osc.indx = 2.0f;
    runPlain(state, [&](float frequency, bool) {
        osc.freq = frequency;
        return platform::soundpipe::foscStep(osc);
    });
}
BENCHMARK(BM_PlainFMLoop);

void BM_PhaseDistortionOscillatorKernel(benchmark::State& state) {
    auto k = withSineTables(createPhaseDistortionOscillatorDSP(2, 44100.0), false);
    // The same amount as `pdhalf.amount` in the plain loop.
    k->setParameter(VLPhaseDistortionOscillatorParameters::phaseDistortion, 0.5f, true);
    runKernel(state, *k, VLPhaseDistortionOscillatorParameters::frequency,
              VLPhaseDistortionOscillatorParameters::rampDuration);
}
BENCHMARK(BM_PhaseDistortionOscillatorKernel);

void BM_PlainPhaseDistortionLoop(benchmark::State& state) {
    SineRecord r;
    sp_phasor phasor;
    sp_pdhalf pdhalf;
    sp_tabread tabread;
    sp_phasor_init(r.sp, &phasor, 0.0f);
    sp_pdhalf_init(r.sp, &pdhalf);
    sp_tabread_init(r.sp, &tabread, r.table, 1);
    pdhalf.amount = 0.5f;
    runPlain(state, [&](float frequency, bool) {
        phasor.freq = frequency;
        // A chain of three steps: the phasor's output is bent by `pdhalfStep` and stored as the
        // table index, which must happen before `tabreadStep` reads it.
        tabread.index = platform::soundpipe::pdhalfStep(pdhalf, platform::soundpipe::phasorStep(phasor));
        return platform::soundpipe::tabreadStep(tabread);
    });
}
BENCHMARK(BM_PlainPhaseDistortionLoop);

// The noise kernels, their amplitude gliding between 0.2 and 1.

constexpr FrequencySwing kAmplitudeSwing{0.2f, 1.0f};

// Adapts a noise step to `runPlain`. The value that `runPlain` calls a frequency is the amplitude
// here, and `step` gets it together with the record and the module. The caller owns the module;
// the record lives for this run.
template <class Module, class Step>
void runPlainNoise(benchmark::State& state, Module& module, Step step) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    runPlain(state, [&](float amplitude, bool) { return step(*sp, module, amplitude); }, kAmplitudeSwing);
    sp_destroy(&sp);
}

void BM_WhiteNoiseKernel(benchmark::State& state) {
    std::unique_ptr<VLDSPBase> k(createWhiteNoiseDSP(2, 44100.0));
    // The glide goes to the amplitude, over the same range that `runPlainNoise` uses.
    runKernel(state, *k, VLNoiseParameters::amplitude, VLNoiseParameters::rampDuration, kAmplitudeSwing);
}
BENCHMARK(BM_WhiteNoiseKernel);

void BM_PlainWhiteNoiseLoop(benchmark::State& state) {
    sp_noise module;
    runPlainNoise(state, module, vlnoise::whiteSample);
}
BENCHMARK(BM_PlainWhiteNoiseLoop);

void BM_PinkNoiseKernel(benchmark::State& state) {
    std::unique_ptr<VLDSPBase> k(createPinkNoiseDSP(2, 44100.0));
    runKernel(state, *k, VLNoiseParameters::amplitude, VLNoiseParameters::rampDuration, kAmplitudeSwing);
}
BENCHMARK(BM_PinkNoiseKernel);

void BM_PlainPinkNoiseLoop(benchmark::State& state) {
    sp_pinknoise module;
    runPlainNoise(state, module, vlnoise::pinkSample);
}
BENCHMARK(BM_PlainPinkNoiseLoop);

void BM_BrownianNoiseKernel(benchmark::State& state) {
    std::unique_ptr<VLDSPBase> k(createBrownianNoiseDSP(2, 44100.0));
    runKernel(state, *k, VLNoiseParameters::amplitude, VLNoiseParameters::rampDuration, kAmplitudeSwing);
}
BENCHMARK(BM_BrownianNoiseKernel);

void BM_PlainBrownianNoiseLoop(benchmark::State& state) {
    // This record serves the init call and is destroyed again; `runPlainNoise` makes its own for
    // the sampling.
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_brown module;
    sp_brown_init(sp, &module);
    sp_destroy(&sp);
    runPlainNoise(state, module, vlnoise::brownianSample);
}
BENCHMARK(BM_PlainBrownianNoiseLoop);

// The voice oscillators through their units.

void BM_PWMOscillatorUnit(benchmark::State& state) {
    auto made = AUAudioUnit::make<VLPWMOscillatorAudioUnit>(VLPWMOscillator::ComponentDescription(), 0);
    // Cast back to the concrete type because `runUnit` needs the object both as an `AUAudioUnit`
    // and as a `VLAudioUnitBase`.
    auto unit = std::dynamic_pointer_cast<VLPWMOscillatorAudioUnit>(*made);
    runUnit(state, *unit, *unit, VLPWMOscillatorParameters::rampDuration);
}
BENCHMARK(BM_PWMOscillatorUnit);

void BM_MorphingOscillatorUnit(benchmark::State& state) {
    auto made = AUAudioUnit::make<VLMorphingOscillatorAudioUnit>(VLMorphingOscillator::ComponentDescription(), 0);
    auto unit = std::dynamic_pointer_cast<VLMorphingOscillatorAudioUnit>(*made);
    // The waveforms are written before `runUnit` allocates the unit's render resources and starts
    // it.
    for (std::uint32_t w = 0; w < 4; ++w) {
        unit->setupIndividualWaveform(w, kTableSize);
        // The argument order here is waveform, value, index, while the kernel's
        // `setIndividualWaveformValue` takes waveform, index, value. Both are numbers that convert
        // silently, so a swap would compile.
        for (std::uint32_t i = 0; i < kTableSize; ++i) unit->setIndividualWaveform(w, sineAt(i), i);
    }
    runUnit(state, *unit, *unit, VLMorphingOscillatorParameters::rampDuration);
}
BENCHMARK(BM_MorphingOscillatorUnit);

} // namespace
