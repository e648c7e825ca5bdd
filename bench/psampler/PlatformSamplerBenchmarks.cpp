// Cost of the platform sampler's voices per voice and output sample: N notes hold a looped,
// repitched stereo zone in the zone instrument, and the same N notes hold a sustaining
// SoundFont program in FluidSynth, measured in the same run. Each figure is also given as a
// ratio to FluidSynth's published 6.0 ns per voice-sample ("ratioTo6ns").

#include "platform/avfaudio/SoundFontInstrument.hpp"
#include "platform/avfaudio/ZoneInstrument.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr std::uint32_t kFrames = 256;
constexpr double kReferenceNanoseconds = 6.0;
const std::filesystem::path kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Two seconds of a stereo 220 Hz tone with a loop over its second half.
std::shared_ptr<const std::vector<platform::SamplerZone>> stereoZone() {
    platform::SamplerZone zone;
    const std::size_t frames = 2 * static_cast<std::size_t>(kRate);
    zone.left.assign(frames + 1, 0.0f);
    zone.right.assign(frames + 1, 0.0f);
    for (std::size_t i = 0; i < frames; ++i) {
        zone.left[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * i / kRate));
        zone.right[i] = static_cast<float>(0.3 * std::cos(2 * std::numbers::pi * 220 * i / kRate));
    }
    zone.rootKey = 57;
    zone.loops = true;
    zone.loopStart = static_cast<std::int64_t>(frames / 2);
    zone.loopEnd = static_cast<std::int64_t>(frames);
    return std::make_shared<const std::vector<platform::SamplerZone>>(std::vector{std::move(zone)});
}

void report(benchmark::State& state, double voices) {
    const double voiceSamples = voices * kFrames;
    state.counters["perVoiceSample"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ratioTo6ns"] = benchmark::Counter(voiceSamples * kReferenceNanoseconds * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
    state.counters["voices"] = voices;
}

template <class Instrument>
void renderVoices(benchmark::State& state, Instrument& instrument, double voices) {
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : state) {
        instrument.render(left.data(), right.data(), kFrames, 0.0f);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    report(state, voices);
}

void BM_ZoneVoices(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    platform::ZoneInstrument instrument(stereoZone(), kRate);
    for (int i = 0; i < count; ++i) instrument.handleMIDI(0x90, static_cast<std::uint8_t>(36 + i), 100);
    if (instrument.activeVoices() != static_cast<std::size_t>(count)) state.SkipWithError("voices missing");
    renderVoices(state, instrument, count);
    if (instrument.activeVoices() != static_cast<std::size_t>(count)) state.SkipWithError("voices ended");
}

void BM_FluidSynthVoices(benchmark::State& state) {
    if (!std::filesystem::exists(kSoundFont)) {
        state.SkipWithError("no SoundFont");
        return;
    }
    // A sustaining organ, so voices keep playing through the run.
    auto loaded = platform::SoundFontInstrument::load(kSoundFont, 19, 0x79, 0, kRate);
    if (!loaded) {
        state.SkipWithError("the SoundFont did not load");
        return;
    }
    auto& instrument = **loaded;
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) instrument.handleMIDI(0x90, static_cast<std::uint8_t>(36 + i), 100);
    std::vector<float> left(kFrames), right(kFrames);
    instrument.render(left.data(), right.data(), kFrames, 0.0f);
    const int voices = instrument.activeVoices();
    renderVoices(state, instrument, voices);
    if (instrument.activeVoices() != voices) state.SkipWithError("voices ended during the run");
}

} // namespace

BENCHMARK(BM_ZoneVoices)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_FluidSynthVoices)->Arg(1)->Arg(8)->Arg(64);
