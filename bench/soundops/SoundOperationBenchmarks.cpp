// Cost per frame of the operation kernels running programs, each against the same modules
// called in a plain loop, in cycles of 256 frames. One item is one frame.
#include "framework/core/Operations/VLOperationEffectDSPKernel.hpp"
#include "framework/core/Operations/VLOperationGeneratorDSPKernel.hpp"
#include "platform/soundpipe/sp_count.hpp"
#include "platform/soundpipe/sp_line.hpp"
#include "platform/soundpipe/sp_metro.hpp"
#include "platform/soundpipe/sp_moogladder.hpp"
#include "platform/soundpipe/sp_osc.hpp"
#include "platform/soundpipe/sp_tenvx.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Frames per cycle. The block variant of the metronome loop needs it to be a multiple of 64.
constexpr std::uint32_t kFrames = 256;

// The list points into the two vectors, so it is valid only while this object lives and the
// vectors keep their storage. The fill values also serve as the constant input of the filter
// benchmarks.
struct Buffers {
    std::vector<float> left = std::vector<float>(kFrames, 0.5f);
    std::vector<float> right = std::vector<float>(kFrames, -0.25f);
    AudioBufferList list;
    Buffers() {
        list.mNumberBuffers = 2;
        list.mBuffers[0].mData = left.data();
        list.mBuffers[1].mData = right.data();
        list.mBuffers[0].mDataByteSize = list.mBuffers[1].mDataByteSize = kFrames * sizeof(float);
    }
};

// Slot 0 is the tempo, slot 1 the length of the count, slot 2 receives the current count, and
// slots 3 and 4 hold the two pitches. The trigger is duplicated so that it drives both the
// envelope and the counter. MetronomeModules repeats these settings by hand, so a change here must
// be made there too.
const char* kMetronome = "(0 p) bpm2rate metro (_triggerFunction fe) dup 0.001 0.01 0.001 tenvx swap (1 p) 0 count "
                         "dup 2 pset 0 eq (4 p) (3 p) branch 0.4 sine * dup";
// Table entry 0 holds the trigger, entry 1 a pitch line from 120 to 40 in 0.03 s and entry 2 a
// volume line from 1 to 0 in 0.3 s; the sine then reads both. BM_LoopKick sets the same numbers
// directly.
const char* kKick = "\"vl\" \"0 0 0 \" gen_vals \n \n(0 p)  0 \"vl\" tset\n \n0 \"vl\" tget 120 0.03 40 line  1 \"vl\" "
                    "tset\n \n0 \"vl\" tget 1 0.3 0 line  2 \"vl\" tset\n \n1 \"vl\" tget 2 \"vl\" tget sine  \n dup ";

// A unit generator that leaves its trigger in place, at each frame and over a block, as the
// metronome's callback does between clicks.
// Without `withBlock` it has only its compute function, called at every frame.
std::shared_ptr<VLCustomUgen> passUgen(bool withBlock = true) {
    // The body is empty because the trigger is neither popped nor replaced: what was on the stack
    // before the call is still there after it.
    auto ugen = VLCustomUgen::create("pass", "f", {}, [](VLCustomUgen&, VLSporthStack&, std::any&) {});
    if (withBlock)
        ugen->setBlockComputeFunction(1, [](VLCustomUgen&, const VLCustomUgenBlock& block, std::any&) {
            // A block has separate inputs and outputs, so here leaving the trigger in place means
            // copying it frame by frame.
            for (std::uint32_t f = 0; f < block.frames(); ++f) block.output(0, f) = block.input(0, f);
        });
    return ugen;
}

void runGenerator(benchmark::State& state, const char* text, std::vector<float> parameters, bool retrigger,
                  bool blockUgen = true) {
    // The unit generator is added and the kernel initialised before the program text is compiled;
    // parameters and start follow. All of this is outside the timed loop.
    VLOperationGeneratorDSPKernel kernel;
    kernel.addCustomUgen(passUgen(blockUgen));
    kernel.init(2, 44100);
    // An empty result means success. After an error the remaining setup still runs, but the
    // benchmark loop then ends without an iteration.
    if (!kernel.setSporth(text).empty()) state.SkipWithError("the program does not compile");
    kernel.setParameters(parameters);
    kernel.start();
    Buffers buffers;
    AudioTimeStamp stamp{};
    int cycle = 0;
    for (auto _ : state) {
        // Fires on cycles 64, 128 and so on. That is every 16384 frames, about 0.37 s at 44.1 kHz,
        // so the kick's 0.3 s fade ends before the next hit.
        if (retrigger && ++cycle % 64 == 0) kernel.trigger(0);
        kernel.setBuffer(&buffers.list);
        kernel.processWithEvents(&stamp, kFrames, nullptr);
        benchmark::DoNotOptimize(buffers.left.data());
    }
    // A stereo frame counts as one item, here and in the plain loops, which makes the rates
    // directly comparable.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

const sp_ftbl& sineTable() {
    // Built once on first use and shared by all the oscillators, which keep its address; the
    // static lifetime keeps that address valid.
    static const sp_ftbl table = [] {
        sp_ftbl t;
        t.size = 4096;
        t.storage.resize(t.size);
        for (std::size_t i = 0; i < t.size; ++i) t.storage[i] = static_cast<float>(std::sin(2.0 * M_PI * i / 4096.0));
        // Taken after the resize, which may move the elements.
        t.tbl = t.storage.data();
        return t;
    }();
    return table;
}

void BM_GeneratorSine(benchmark::State& state) { runGenerator(state, "440 0.5 sine dup", {}, false); }

void BM_LoopSine(benchmark::State& state) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_osc osc;
    sp_osc_init(sp, &osc, &sineTable(), 0);
    // Set after the init call, which writes defaults of its own. Both values match the text of the
    // sine program.
    osc.freq = 440;
    osc.amp = 0.5f;
    Buffers buffers;
    for (auto _ : state) {
        // The oscillator is stepped once per frame and the result goes to both channels, like the
        // program's closing dup.
        for (std::uint32_t i = 0; i < kFrames; ++i) buffers.left[i] = buffers.right[i] = platform::soundpipe::oscStep(osc);
        benchmark::DoNotOptimize(buffers.left.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    sp_destroy(&sp);
}

// A tempo of 600 gives 10 clicks per second, one every 4410 frames or about 17 cycles, so most
// cycles contain no trigger at all.
void BM_GeneratorMetronome(benchmark::State& state) {
    // The unit generator leaves the trigger in place, as the metronome's callback does.
    runGenerator(state, kMetronome, {600, 4, -1, 2000, 1000}, false);
}

// The same program with a unit generator that has no block function.
void BM_GeneratorMetronomeFrameUgen(benchmark::State& state) {
    runGenerator(state, kMetronome, {600, 4, -1, 2000, 1000}, false, false);
}

// The metronome program's modules, set as its text and slots set them.
struct MetronomeModules {
    // The clock is kept out of frame(), so each loop can pass the trigger through a unit
    // generator, or not, before the other modules see it.
    sp_data* sp = nullptr;
    sp_metro metro;
    sp_tenvx env;
    sp_count count;
    sp_osc osc;
    MetronomeModules() {
        sp_create(&sp);
        sp_metro_init(sp, &metro);
        // The program's tempo of 600 per minute, divided by 60.
        metro.freq = 10;
        sp_tenvx_init(sp, &env);
        env.atk = 0.001f;
        env.hold = 0.01f;
        env.rel = 0.001f;
        sp_count_init(sp, &count);
        count.count = 4;
        sp_osc_init(sp, &osc, &sineTable(), 0);
        osc.amp = 0.4f;
    }
    ~MetronomeModules() { sp_destroy(&sp); }
    // The destructor destroys sp, so a copy would destroy the same data a second time.
    MetronomeModules(const MetronomeModules&) = delete;
    MetronomeModules& operator=(const MetronomeModules&) = delete;

    // One frame after the clock, from its trigger `t`; the count goes to `stored`.
    float frame(float t, float& stored) noexcept {
        // The envelope and the counter both need the trigger on every frame, and the counter must
        // step before the oscillator because its result selects the pitch.
        const float e = platform::soundpipe::tenvxStep(env, t);
        const float c = platform::soundpipe::countStep(count, t);
        stored = c;
        // Count 0 takes the higher pitch. With a count of 4, one click in four is accented.
        osc.freq = c == 0 ? 2000.0f : 1000.0f;
        // The oscillator advances even while the envelope is at zero, so its cost is paid on
        // silent frames too and its phase runs on between clicks.
        return e * platform::soundpipe::oscStep(osc);
    }
};

void BM_LoopMetronome(benchmark::State& state) {
    MetronomeModules m;
    Buffers buffers;
    float stored = 0;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kFrames; ++i)
            buffers.left[i] = buffers.right[i] = m.frame(platform::soundpipe::metroStep(m.metro), stored);
        benchmark::DoNotOptimize(buffers.left.data());
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The same modules and, at each frame, the program's custom unit generator called directly on
// a stack holding the trigger, as the program text does (the loop above leaves it out).
void BM_LoopMetronomeWithUgen(benchmark::State& state) {
    MetronomeModules m;
    auto ugen = VLCustomUgen::create("pass", "f", {}, [](VLCustomUgen&, VLSporthStack&, std::any&) {});
    sporth_stack stack;
    // The unit generator works on this local stack, which therefore has to stay alive for all the
    // calls below.
    ugen->stack.setStack(&stack);
    Buffers buffers;
    float stored = 0;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            // Starts each frame from an empty stack, so the pushed trigger is the only value on it
            // and the depth cannot grow.
            stack.pos = 0;
            sporth_stack_push_float(&stack, platform::soundpipe::metroStep(m.metro));
            ugen->callComputeFunction();
            // The compute function leaves the stack alone, so the value popped is the trigger
            // pushed two lines above.
            buffers.left[i] = buffers.right[i] = m.frame(sporth_stack_pop_float(&stack), stored);
        }
        benchmark::DoNotOptimize(buffers.left.data());
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The same modules with a pass-through block function, as the unit generator's, called
// through its function type once per 64 frames on the clock's triggers, as a loop over
// blocks would call it.
void BM_LoopMetronomeWithBlockUgen(benchmark::State& state) {
    // Four blocks fill the 256 frames exactly. A size that does not divide them would make the
    // last block write past the buffers.
    constexpr std::uint32_t kBlock = 64;
    MetronomeModules m;
    auto ugen = passUgen();
    // This local function is the one called below; the unit generator itself only supplies the
    // object and user data passed to it.
    const VLCustomUgen::BlockComputeFunction pass = [](VLCustomUgen&, const VLCustomUgenBlock& block, std::any&) {
        for (std::uint32_t f = 0; f < block.frames(); ++f) block.output(0, f) = block.input(0, f);
    };
    Buffers buffers;
    float stored = 0;
    float triggers[kBlock], passed[kBlock];
    const float* inputs[] = {triggers};
    // The triggers lie next to each other, so the input advances by one float per frame.
    const std::uint32_t strides[] = {1};
    float* outputs[] = {passed};
    for (auto _ : state) {
        for (std::uint32_t start = 0; start < kFrames; start += kBlock) {
            // The clock runs a whole block ahead of the other modules. The output is unchanged by
            // this, since the clock takes nothing from them.
            for (std::uint32_t f = 0; f < kBlock; ++f) triggers[f] = platform::soundpipe::metroStep(m.metro);
            pass(*ugen, VLCustomUgenBlock(kBlock, inputs, strides, outputs), ugen->userData);
            for (std::uint32_t f = 0; f < kBlock; ++f)
                buffers.left[start + f] = buffers.right[start + f] = m.frame(passed[f], stored);
        }
        benchmark::DoNotOptimize(buffers.left.data());
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_GeneratorKick(benchmark::State& state) { runGenerator(state, kKick, {}, true); }

void BM_LoopKick(benchmark::State& state) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_line pitch, volume;
    sp_line_init(sp, &pitch);
    sp_line_init(sp, &volume);
    pitch.a = 120, pitch.dur = 0.03f, pitch.b = 40;
    volume.a = 1, volume.dur = 0.3f, volume.b = 0;
    sp_osc osc;
    sp_osc_init(sp, &osc, &sineTable(), 0);
    Buffers buffers;
    int cycle = 0;
    for (auto _ : state) {
        // Same spacing as in runGenerator. The value is computed once per cycle, so all 256 frames
        // of a firing cycle see 1.
        const float trigger = ++cycle % 64 == 0 ? 1.0f : 0.0f;
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            // Both lines step on every frame and before the oscillator, which uses their new
            // values as its frequency and amplitude.
            osc.freq = platform::soundpipe::lineStep(pitch, trigger);
            osc.amp = platform::soundpipe::lineStep(volume, trigger);
            buffers.left[i] = buffers.right[i] = platform::soundpipe::oscStep(osc);
        }
        benchmark::DoNotOptimize(buffers.left.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    sp_destroy(&sp);
}

void BM_EffectMoogLadder(benchmark::State& state) {
    VLOperationEffectDSPKernel kernel;
    kernel.init(2, 44100);
    if (!kernel.setSporth("(14 p) 1000 0.5 moogladder (15 p) 1000 0.5 moogladder swap").empty())
        state.SkipWithError("the program does not compile");
    // Separate input and output keep the filter's source constant; filtering in place would feed
    // each cycle's result into the next.
    Buffers input, output;
    AudioTimeStamp stamp{};
    for (auto _ : state) {
        kernel.setBuffers(&input.list, &output.list);
        kernel.processWithEvents(&stamp, kFrames, nullptr);
        benchmark::DoNotOptimize(output.left.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_LoopMoogLadder(benchmark::State& state) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_moogladder left, right;
    sp_moogladder_init(sp, &left);
    sp_moogladder_init(sp, &right);
    Buffers input, output;
    for (auto _ : state) {
        // Each channel has its own filter, because the filter state carries over from sample to
        // sample.
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            sp_moogladder_compute(sp, &left, &input.left[i], &output.left[i]);
            sp_moogladder_compute(sp, &right, &input.right[i], &output.right[i]);
        }
        benchmark::DoNotOptimize(output.left.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    sp_destroy(&sp);
}

} // namespace

BENCHMARK(BM_GeneratorSine);
BENCHMARK(BM_LoopSine);
BENCHMARK(BM_GeneratorMetronome);
BENCHMARK(BM_GeneratorMetronomeFrameUgen);
BENCHMARK(BM_LoopMetronome);
BENCHMARK(BM_LoopMetronomeWithUgen);
BENCHMARK(BM_LoopMetronomeWithBlockUgen);
BENCHMARK(BM_GeneratorKick);
BENCHMARK(BM_LoopKick);
BENCHMARK(BM_EffectMoogLadder);
BENCHMARK(BM_LoopMoogLadder);
