// Cost of the synth core per voice and output sample with its default voice settings (four and two detuned
// copies of the sawtooth and pulse stacks, five drawbar harmonics, two filter sections per side), at 1, 8 and
// 32 held notes rendered in blocks of 16 frames; beside it a plain loop doing the same stack reads and filter
// sections on bare arrays, the floor the core is measured against. FluidSynth's sample voice costs about
// 6.0 ns per voice-sample on the reference machine.

#include "framework/core/Sampler/FunctionTable.hpp"
#include "framework/core/Synth/VLCoreSynth.hpp"
#include "framework/core/Synth/WaveStack.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr unsigned kFrames = 256;
// The core is rendered in blocks of this size, and kFrames must be a multiple of it or the last
// block would run past the buffers.
constexpr unsigned kBlock = VLCoreSynth::kBlockFrames;

// Both benchmarks report through this, so they share one unit: 8 voices count 2048 voice-samples
// per iteration, with a stereo frame counted once.
void setVoiceCounter(benchmark::State& state, unsigned voices) {
    state.counters["perVoiceSample"] = benchmark::Counter(static_cast<double>(voices) * kFrames,
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

void BM_CoreSynthVoices(benchmark::State& state) {
    const auto voices = static_cast<unsigned>(state.range(0));
    VLCoreSynth core;
    core.init(kRate);
    // Equal temperament around note 69 at 440 Hz: note 36 is about 65.4 Hz and note 67, the
    // highest with 32 voices, about 392 Hz. The plain loop uses the same pitches.
    for (unsigned i = 0; i < voices; ++i)
        core.playNote(36 + i, 100, 440.0f * std::pow(2.0f, (static_cast<float>(36 + i) - 69.0f) / 12.0f));
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : state) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        for (unsigned offset = 0; offset < kFrames; offset += kBlock) {
            // Each render call gets pointers moved to its own block, so successive blocks fill the
            // buffers from front to back.
            float* out[2] = {left.data() + offset, right.data() + offset};
            core.render(2, kBlock, out);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    // Without this a run that lost voices would look cheaper than it is, since the time is divided
    // by the requested count.
    if (core.activeVoiceCount() != voices) state.SkipWithError("voices stopped during the run");
    setVoiceCounter(state, voices);
}

// One voice of the plain loop: phases and steps of the six copies and five harmonics, their levels, and the
// state of four filter sections.
struct PlainVoice {
    // Phases and steps are in cycles, so a phase lies from 0 up to but not including 1. The level
    // pointers refer to tables owned by the wave stacks, which must outlive the voices.
    std::array<float, 6> copyPhase{}, copyStep{}, leftGain{}, rightGain{};
    std::array<const float*, 6> copyLevel{};
    std::array<int, 6> copySize{};
    std::array<float, 5> barPhase{}, barStep{}, barAmount{};
    std::array<const float*, 5> barLevel{};
    std::array<int, 5> barSize{};
    std::array<std::array<double, 4>, 4> section{}; // x1, x2, y1, y2 per section
};

inline float read(const float* level, int size, float phase) {
    // Linear interpolation with wrap-around: size 4 and phase 0.9 give position 3.6, so 0.4 of
    // entry 3 and 0.6 of entry 0. A phase of 1 or more would read past the table.
    const float x = phase * static_cast<float>(size);
    const int i = static_cast<int>(x);
    const int j = i + 1 == size ? 0 : i + 1;
    const float f = x - static_cast<float>(i);
    return (1.0f - f) * level[i] + f * level[j];
}

inline float advance(float phase, float step) {
    phase += step;
    // One subtraction is enough because the steps are far below 1; the largest, the seventh
    // harmonic of note 67, is about 0.06.
    return phase >= 1.0f ? phase - 1.0f : phase;
}

inline float biquad(std::array<double, 4>& s, const double* c, float x) {
    // Direct form I: c[0] to c[2] weigh the input and its two past values, c[3] and c[4] the two
    // past outputs, which are subtracted.
    const float y = static_cast<float>(c[0] * x + c[1] * s[0] + c[2] * s[1] - c[3] * s[2] - c[4] * s[3]);
    // The older value is overwritten first; in the other order both would end up holding the new
    // input.
    s[1] = s[0];
    s[0] = x;
    s[3] = s[2];
    s[2] = y;
    return y;
}

void BM_PlainVoiceLoop(benchmark::State& state) {
    const auto voices = static_cast<unsigned>(state.range(0));
    VeloraCore::FunctionTable table;
    table.init(VeloraCore::WaveStack::kSourceSize);
    VeloraCore::WaveStack saw, pulse, triangle;
    // One table is refilled for each waveform, so each stack is built before the next fill
    // overwrites its source.
    table.sawtooth(0.2f);
    saw.initStack(table.values.get(), 512);
    table.square(0.4f, 0.01f);
    pulse.initStack(table.values.get(), 512);
    table.triangle(0.5f);
    triangle.initStack(table.values.get(), 512);
    // Shared by all four sections. The feedback pair is stable, and a constant input settles at
    // 0.08 / 0.1 = 0.8 of its value per section.
    const double coefficients[5] = {0.02, 0.04, 0.02, -1.6, 0.7};
    const float amounts[5] = {0.6f, 1.0f, 1.0f, 1.0f, 0.4f};
    const int harmonics[5] = {1, 2, 3, 4, 7};
    std::vector<PlainVoice> pool(voices);
    for (unsigned v = 0; v < voices; ++v) {
        const float d = 440.0f * std::pow(2.0f, (static_cast<float>(36 + v) - 69.0f) / 12.0f) / static_cast<float>(kRate);
        PlainVoice& p = pool[v];
        for (int c = 0; c < 6; ++c) {
            // Copies 0 to 3 read the sawtooth at the note's pitch, copies 4 and 5 the pulse an
            // octave lower. Each is detuned 0.1 percent more than the one before.
            const VeloraCore::WaveStack& stack = c < 4 ? saw : pulse;
            const float step = (c < 4 ? d : d * 0.5f) * (1.0f + 0.001f * static_cast<float>(c));
            const int level = VeloraCore::WaveStack::levelForIncrement(step);
            p.copyStep[c] = step;
            p.copyLevel[c] = stack.levels[static_cast<std::size_t>(level)];
            // Each level has half the entries of the one before. Pointer and size must come from
            // the same level, or the reads would leave the table.
            p.copySize[c] = VeloraCore::WaveStack::kSourceSize >> level;
            p.copyPhase[c] = 0.1f * static_cast<float>(c);
            p.leftGain[c] = 0.7f / 4.0f;
            p.rightGain[c] = 0.6f / 4.0f;
        }
        for (int h = 0; h < 5; ++h) {
            // Each harmonic chooses its level from its own step, not from the note's.
            const float step = d * static_cast<float>(harmonics[h]);
            const int level = VeloraCore::WaveStack::levelForIncrement(step);
            p.barStep[h] = step;
            p.barAmount[h] = amounts[h] * 0.5f;
            p.barLevel[h] = triangle.levels[static_cast<std::size_t>(level)];
            p.barSize[h] = VeloraCore::WaveStack::kSourceSize >> level;
        }
    }
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : state) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        // One voice runs through the whole buffer before the next starts, and the results are
        // added to what the earlier voices left there.
        for (PlainVoice& p : pool) {
            for (unsigned f = 0; f < kFrames; ++f) {
                float l = 0.0f, r = 0.0f;
                for (int c = 0; c < 6; ++c) {
                    // The table is read once per copy and only the gains differ between the sides.
                    const float s = read(p.copyLevel[c], p.copySize[c], p.copyPhase[c]);
                    p.copyPhase[c] = advance(p.copyPhase[c], p.copyStep[c]);
                    l += p.leftGain[c] * s;
                    r += p.rightGain[c] * s;
                }
                float bars = 0.0f;
                for (int h = 0; h < 5; ++h) {
                    bars += p.barAmount[h] * read(p.barLevel[h], p.barSize[h], p.barPhase[h]);
                    p.barPhase[h] = advance(p.barPhase[h], p.barStep[h]);
                }
                l += bars;
                r += bars;
                // The inner call runs first, so section 0 feeds section 1. The right side has its
                // own pair, because filter state cannot be shared between channels.
                left[f] += biquad(p.section[1], coefficients, biquad(p.section[0], coefficients, 0.8f * l));
                right[f] += biquad(p.section[3], coefficients, biquad(p.section[2], coefficients, 0.8f * r));
            }
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    // No check of the voice count is needed here: the pool is fixed and every voice in it is
    // processed.
    setVoiceCounter(state, voices);
}

} // namespace

BENCHMARK(BM_CoreSynthVoices)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_PlainVoiceLoop)->Arg(1)->Arg(8)->Arg(32);
