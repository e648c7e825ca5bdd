// Cost of the physical-model kernels per output frame (two channels) at 256-frame cycles,
// each against a plain loop that ticks the same STK instrument, or computes the same module
// with the same fields, and writes both channels.

#include "bench/KernelBench.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Clarinet/VLClarinetDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Drip/VLDripDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Flute/VLFluteDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Mandolin/VLMandolinDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/MetalBar/VLMetalBarDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/PluckedString/VLPluckedStringDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/RhodesPiano/VLRhodesPianoDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShakerDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/TubularBells/VLTubularBellsDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VocalTract/VLVocalTractDSP.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchkit::kFrames;

// A kernel from `factory`, sounding: started and triggered, retriggered each second.
void kernel(benchmark::State& state, VLDSPBase* (*factory)(int, double)) {
    // The factory is given two channels and 44100 Hz and returns a raw pointer. The unique_ptr
    // takes ownership at once, so the kernel is destroyed when the benchmark ends.
    std::unique_ptr<VLDSPBase> k(factory(2, 44100.0));
    k->start();
    // 220 and 0.5 are the values plainInstrument passes to noteOn, so both sides of an
    // instrument's pair play the same note.
    k->triggerFrequencyAmplitude(220.0f, 0.5f);
    k->trigger();
    benchkit::runKernel(state, *k);
}

// The plain loop of an STK instrument: one tick per frame into both channels.
template <class Instrument>
void plainInstrument(benchmark::State& state, std::unique_ptr<Instrument> instrument) {
    benchkit::StereoBuffers b;
    // The note starts once, outside the timed loop, and is not started again, so the loop below
    // times ticks and stores alone.
    instrument->noteOn(220.0, 0.5);
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            // The sample is computed once and stored twice. The second channel costs one more
            // store, not a second tick.
            const auto x = static_cast<float>(instrument->tick());
            b.outL[f] = x;
            b.outR[f] = x;
        }
        // Marks the buffer's address as used, which keeps the compiler from dropping the stores as
        // dead work.
        benchmark::DoNotOptimize(b.outL.data());
    }
    // An item is one frame, counted once for its two channels: 1000 iterations of 256 frames make
    // 256000 items.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The plain loop of a module: its fields and one compute per frame into both channels.
template <class Module, class Write>
void plainModule(benchmark::State& state, Module* module, sp_data* sp,
                 int (*compute)(sp_data*, Module*, const SPFLOAT*, SPFLOAT*), Write write) {
    benchkit::StereoBuffers b;
    // The trigger input, 1 for the very first frame and 0 from then on. It lives outside the timed
    // loop, so later iterations continue the same sound and do not start it anew.
    SPFLOAT fire = 1.0f;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            // The fields are written before every compute, not once up front, so the time includes
            // a parameter update for each frame.
            write(*module);
            SPFLOAT x = 0.0f;
            compute(sp, module, &fire, &x);
            fire = 0.0f;
            b.outL[f] = x;
            b.outR[f] = x;
        }
        benchmark::DoNotOptimize(b.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// A record at 44100 Hz and a module made by `create` and set up by `init`.
template <class Module>
struct Record {
    sp_data* sp = nullptr;
    Module* module = nullptr;
    // `create` receives the address of the module pointer and fills it in. `init` is a generic
    // parameter so that it can be a plain two-argument function or a lambda that supplies a
    // module's extra arguments.
    Record(int (*create)(Module**), auto init) {
        sp_create(&sp);
        // The rate must be in the record before `init` runs, because `init` receives the record
        // and may derive its state from the rate.
        sp->sr = 44100;
        create(&module);
        init(sp, module);
    }
};

void BM_ClarinetKernel(benchmark::State& s) { kernel(s, createClarinetDSP); }
// The new instrument is a temporary whose ownership moves into plainInstrument, which destroys it
// on return. Building it falls outside the timed loop.
void BM_ClarinetPlain(benchmark::State& s) { plainInstrument(s, makeClarinetInstrument(44100.0)); }
void BM_FluteKernel(benchmark::State& s) { kernel(s, createFluteDSP); }
void BM_FlutePlain(benchmark::State& s) { plainInstrument(s, makeFluteInstrument(44100.0)); }
void BM_RhodesPianoKernel(benchmark::State& s) { kernel(s, createRhodesPianoDSP); }
void BM_RhodesPianoPlain(benchmark::State& s) { plainInstrument(s, makeRhodesPianoInstrument(44100.0)); }
void BM_TubularBellsKernel(benchmark::State& s) { kernel(s, createTubularBellsDSP); }
void BM_TubularBellsPlain(benchmark::State& s) { plainInstrument(s, makeTubularBellsInstrument(44100.0)); }
void BM_ShakerKernel(benchmark::State& s) { kernel(s, createShakerDSP); }
void BM_ShakerPlain(benchmark::State& s) {
    // Runs before the shaker is constructed. The constructor is given no rate, so this call is
    // where 44100 Hz enters this benchmark.
    VLRawWaves::prepareRate(44100.0);
    plainInstrument(s, std::make_unique<VLPreparedShakers>());
}

void BM_MandolinKernel(benchmark::State& state) {
    // This kernel is a plain local object and not the product of a factory, so its set-up and
    // cycle loop are written out here and do not go through kernel().
    VLMandolinDSPKernel k;
    k.init(2, 44100.0);
    k.reset();
    for (int c = 0; c < 4; ++c) {
        // The four courses get 220, 275, 330 and 385 Hz, as in the plain loop. The course index
        // comes last here but first in pluck.
        k.setFrequency(220.0f * (1.0f + 0.25f * c), c);
        k.pluck(c, 0.4f, 100);
    }
    k.setLive(true);
    benchkit::StereoBuffers b;
    // Bound once before the first cycle, so every cycle renders into the same two channels.
    k.setBuffer(&b.out);
    AudioTimeStamp t{};
    // Declares that mSampleTime is the field of the time stamp that holds a value; the rest stay
    // zero.
    t.mFlags = kAudioTimeStampSampleTimeValid;
    for (auto _ : state) {
        k.renderCycle(&t, kFrames, nullptr);
        // Time advances by the frames just rendered (0, 256, 512 and so on), so the kernel sees
        // one unbroken stream.
        t.mSampleTime += kFrames;
        benchmark::DoNotOptimize(b.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
void BM_MandolinPlain(benchmark::State& state) {
    // Prepares the mandolin's set of waves at this rate before any course is built.
    VLRawWaves::prepare(VLRawWaves::Set::mandolin, 44100.0);
    std::unique_ptr<VLMandolinCourse> courses[4];
    for (int c = 0; c < 4; ++c) {
        courses[c] = std::make_unique<VLMandolinCourse>(100.0);
        courses[c]->setFrequency(220.0 * (1.0 + 0.25 * c));
        // The kernel takes the integer 100; here it is scaled to 100 / 127.0, about 0.787, and the
        // two arguments stand in the opposite order. The divisor must be floating point, since
        // integer division would give 0.
        courses[c]->pluck(100 / 127.0, 0.4);
    }
    benchkit::StereoBuffers b;
    for (auto _ : state) {
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            double sum = 0.0;
            // One frame costs four ticks. They are summed in double without scaling and narrowed
            // to float once.
            for (auto& course : courses) sum += course->tick();
            b.outL[f] = b.outR[f] = static_cast<float>(sum);
        }
        benchmark::DoNotOptimize(b.outL.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_VocalTractKernel(benchmark::State& s) { kernel(s, createVocalTractDSP); }
void BM_VocalTractPlain(benchmark::State& s) {
    // This init already has the two-argument form that Record calls, so it needs no lambda around
    // it.
    Record<sp_vocwrapper> r(sp_vocwrapper_create, sp_vocwrapper_init);
    plainModule(s, r.module, r.sp, sp_vocwrapper_compute, [](sp_vocwrapper& m) {
        m.freq = 220.0f, m.pos = 0.5f, m.diam = 1.0f, m.tenseness = 0.6f, m.nasal = 0.0f;
    });
}
void BM_DripKernel(benchmark::State& s) { kernel(s, createDripDSP); }
void BM_DripPlain(benchmark::State& s) {
    // The lambda supplies the third argument of init, which Record's two-argument call cannot
    // pass.
    Record<sp_drip> r(sp_drip_create, [](sp_data* sp, sp_drip* m) { sp_drip_init(sp, m, 0.9f); });
    plainModule(s, r.module, r.sp, sp_drip_compute, [](sp_drip& m) {
        m.num_tubes = 10.0f, m.damp = 0.2f, m.shake_max = 0.0f, m.freq = 450.0f, m.freq1 = 600.0f, m.freq2 = 750.0f,
        m.amp = 0.3f;
    });
}
void BM_MetalBarKernel(benchmark::State& s) { kernel(s, createMetalBarDSP); }
void BM_MetalBarPlain(benchmark::State& s) {
    // Both extra init arguments are fixed here; the fields that plainModule rewrites per frame are
    // set separately below.
    Record<sp_bar> r(sp_bar_create, [](sp_data* sp, sp_bar* m) { sp_bar_init(sp, m, 3.0f, 0.0001f); });
    plainModule(s, r.module, r.sp, sp_bar_compute, [](sp_bar& m) {
        m.bcL = 1.0f, m.bcR = 1.0f, m.T30 = 3.0f, m.scan = 0.25f, m.pos = 0.2f, m.vel = 500.0f, m.wid = 0.05f;
    });
}
void BM_PluckedStringKernel(benchmark::State& s) { kernel(s, createPluckedStringDSP); }
void BM_PluckedStringPlain(benchmark::State& s) {
    // The frequency given to init sizes the string's buffer, so it must not lie above the one
    // played. At 110 Hz a period is about 401 samples, which leaves room for the 200 of the 220 Hz
    // note.
    Record<sp_pluck> r(sp_pluck_create, [](sp_data* sp, sp_pluck* m) { sp_pluck_init(sp, m, 110.0f); });
    plainModule(s, r.module, r.sp, sp_pluck_compute, [](sp_pluck& m) { m.freq = 220.0f, m.amp = 0.5f; });
}

} // namespace

// Each kernel is registered next to its plain loop, and benchmarks run in the order of
// registration, so the two figures to compare appear on adjacent lines.
BENCHMARK(BM_ClarinetKernel);
BENCHMARK(BM_ClarinetPlain);
BENCHMARK(BM_FluteKernel);
BENCHMARK(BM_FlutePlain);
BENCHMARK(BM_RhodesPianoKernel);
BENCHMARK(BM_RhodesPianoPlain);
BENCHMARK(BM_TubularBellsKernel);
BENCHMARK(BM_TubularBellsPlain);
BENCHMARK(BM_ShakerKernel);
BENCHMARK(BM_ShakerPlain);
BENCHMARK(BM_MandolinKernel);
BENCHMARK(BM_MandolinPlain);
BENCHMARK(BM_VocalTractKernel);
BENCHMARK(BM_VocalTractPlain);
BENCHMARK(BM_DripKernel);
BENCHMARK(BM_DripPlain);
BENCHMARK(BM_MetalBarKernel);
BENCHMARK(BM_MetalBarPlain);
BENCHMARK(BM_PluckedStringKernel);
BENCHMARK(BM_PluckedStringPlain);
