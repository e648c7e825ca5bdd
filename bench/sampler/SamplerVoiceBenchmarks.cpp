// Cost of the sampler core per voice and output sample: N voices hold notes on a looped stereo sample with
// their envelopes running (amplitude and filter decays), with the filter off and on, and with per-voice
// vibrato. Reported as time per voice-sample and as the number
// of voices one core renders in real time at 48 kHz.

#include "bench/sampler/SamplerBench.hpp"
#include "framework/core/Sampler/VLCoreSampler.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using samplerbench::kRate;
constexpr unsigned kFrames = 256;

std::unique_ptr<VLCoreSampler> makeCore(const std::vector<float>& audio, bool filter, bool vibrato, unsigned voices) {
    auto core = std::make_unique<VLCoreSampler>();
    core->init(kRate);
    core->loadSampleData(samplerbench::describeStereo(audio));
    core->buildKeyMap();
    core->setADSRAttackDurationSeconds(0.05f);
    core->setADSRDecayDurationSeconds(2.0f);
    core->setADSRSustainFraction(0.7f);
    core->setFilterAttackDurationSeconds(0.5f);
    core->setFilterDecayDurationSeconds(3.0f);
    core->setFilterSustainFraction(0.3f);
    core->set(VLCoreSampler::Setting::isFilterEnabled, filter ? 1.0 : 0.0);
    core->set(VLCoreSampler::Setting::voiceVibratoDepth, vibrato ? 0.1 : 0.0);
    core->set(VLCoreSampler::Setting::linearResonance, 0.5);
    for (unsigned i = 0; i < voices; ++i) {
        core->playNote(30 + i, 100, 0.0);
    }
    return core;
}

void voices(benchmark::State& state, bool filter, bool vibrato = false) {
    const auto voiceCount = static_cast<unsigned>(state.range(0));
    const auto audio = samplerbench::stereoSample();
    std::vector<std::unique_ptr<VLCoreSampler>> cores;
    for (unsigned left = voiceCount; left > 0;) {
        const unsigned n = std::min(left, VLCoreSampler::kMaxVoices);
        cores.push_back(makeCore(audio, filter, vibrato, n));
        left -= n;
    }
    std::vector<float> l(kFrames), r(kFrames);
    float* out[2] = {l.data(), r.data()};
    for (auto _ : state) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        for (auto& core : cores) {
            core->render(2, kFrames, out);
        }
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    unsigned sounding = 0;
    for (auto& core : cores) {
        sounding += core->activeVoiceCount();
    }
    if (sounding != voiceCount) {
        state.SkipWithError("voices stopped during the run");
    }
    const double voiceSamples = static_cast<double>(voiceCount) * kFrames;
    state.counters["perVoiceSample"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["voicesPerCoreAt48k"] =
        benchmark::Counter(voiceSamples / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SamplerVoicesFilterOff(benchmark::State& state) { voices(state, false); }
void BM_SamplerVoicesFilterOn(benchmark::State& state) { voices(state, true); }
// Per-voice vibrato moves pitch and cutoff every control step, so every chunk recomputes both.
void BM_SamplerVoicesFilterOnWithVibrato(benchmark::State& state) { voices(state, true, true); }
void BM_SamplerVoicesFilterOffWithVibrato(benchmark::State& state) { voices(state, false, true); }

} // namespace

BENCHMARK(BM_SamplerVoicesFilterOff)->Arg(1)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_SamplerVoicesFilterOn)->Arg(1)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_SamplerVoicesFilterOffWithVibrato)->Arg(64);
BENCHMARK(BM_SamplerVoicesFilterOnWithVibrato)->Arg(64);
