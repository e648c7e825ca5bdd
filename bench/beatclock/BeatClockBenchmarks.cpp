// The beat clock per 256-frame cycle with the sequencer running, four keys held and both LFOs
// on with two destinations each, against a plain loop of the same arithmetic (table reads, the
// step test, writes into a fixed array); and the node recorder's tap thread writing 48 kHz
// stereo against libsndfile writing the same frames alone. Counters are per frame.

#include "app/Audio/Conductor.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLNodeRecorder.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioIONode.hpp"
#include "platform/foundation/FileDirectories.hpp"

#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr std::uint32_t kCycle = 256;
constexpr double kCycleBeats = kCycle / kRate * 2.0; // at 120 beats per minute

// The engine side of the LFOs: each value lands in a fixed array.
class ArrayTarget : public LFOTarget {
public:
    bool applyModulation(BaseParameter parameter, float value) noexcept override {
        values[static_cast<std::size_t>(rawValue(parameter)) % values.size()] = value;
        return parameter != BaseParameter::empty;
    }
    std::array<float, 128> values{};
};

// One clock step submitted through the engine owner: with no engine rendering, each call
// drains the note path itself, once, as the engine's pre-render step does once per cycle.
// `clock` 0 submits an event the owner ignores instead: the path's own cost per cycle, which
// the engine pays whether the clock runs or not.
void BM_BeatClockCycle(benchmark::State& state) {
    const bool clockStep = state.range(0) != 0;
    VLSettings::setAudioFormat(*AVAudioFormat::standardFormat(kRate, 2));
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
    auto conductor = Conductor::create(Deliverable::standalone);
    ArrayTarget target;
    conductor->beatClock()->setLFOTarget(&target);
    conductor->setClock(conductor->beatClock());
    auto& instrument = *conductor->instrument;
    instrument.seq.isRunning = 1;
    instrument.seq.division = 0.75; // sixteenth notes: a step every 0.25 beats
    for (const std::uint8_t note : {60, 64, 67, 71}) conductor->playKeyboardNote(note, 100, 0, 0);
    instrument.lfoData.isLFO1Enabled = instrument.lfoData.isLFO2Enabled = true;
    instrument.lfoData.lfo1Rate = 3;
    instrument.lfoData.lfo2Rate = 5;
    instrument.lfo1Dest1Param = BaseParameter::cutoff;
    instrument.lfo1Dest2Param = BaseParameter::resonance;
    instrument.lfo2Dest1Param = BaseParameter::delayMix;
    instrument.lfo2Dest2Param = BaseParameter::verbMix;
    conductor->lfoRetrigger = false;
    conductor->isPresetLoaded = true;
    double beat = 0;
    for (auto _ : state) {
        if (clockStep) conductor->processBeatClock(static_cast<std::int32_t>(kCycle), beat);
        else instrument.core->notePath().submit({.target = NoteEvent::Target::owner, .kind = 255});
        beat += kCycleBeats;
        // The deferred notifications leave on the main queue in the program; here now and then.
        if ((state.iterations() & 63) == 0) conductor->beatClock()->pumpNotifications();
    }
    benchmark::DoNotOptimize(target.values.data());
    state.SetItemsProcessed(state.iterations() * kCycle);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kCycle), benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_BeatClockCycle)->ArgName("clock")->Arg(1)->Arg(0);

// The same arithmetic as a plain loop: two table reads per LFO and destination writes, the
// step test, and the step's note events into a fixed array.
void BM_PlainLoopOfTheSameArithmetic(benchmark::State& state) {
    std::array<std::array<float, 256>, 4> tables{};
    for (int i = 0; i < 256; ++i) {
        tables[0][i] = static_cast<float>(std::sin(2 * std::numbers::pi * i / 256));
        tables[1][i] = i < 128 ? -1.0f : 1.0f;
        tables[2][i] = 2.0f * i / 256 - 1;
        tables[3][i] = 1 - 2.0f * i / 256;
    }
    std::array<float, 4> destinations{};
    struct Event {
        std::uint8_t kind, note;
    };
    std::array<Event, 16> events{};
    const std::uint8_t held[4] = {60, 64, 67, 71};
    double beat = 0, time = 0, next = 0, gateEnd = 0;
    for (auto _ : state) {
        const double end = kCycle / kRate * 2.0 + beat;
        std::size_t n = 0;
        if (gateEnd <= end)
            for (const auto note : held) events[n++] = {0, note};
        if (end >= next) {
            for (const auto note : held) events[n++] = {1, note};
            gateEnd = next + 0.25 * 0.99;
            next += 0.25;
        }
        const int p1 = static_cast<int>(std::fmod(std::floor(time * 3 * 256), 256.0));
        const int p2 = static_cast<int>(std::fmod(std::floor(time * 5 * 256), 256.0));
        time += kCycleBeats * 0.5;
        const float a1 = tables[0][static_cast<std::size_t>(p1)], a2 = tables[0][static_cast<std::size_t>(p2)];
        destinations[0] = std::clamp(0.5f + a1 * 0.25f, 0.0f, 1.0f);
        destinations[1] = std::clamp(0.5f + a1 * 0.25f, 0.0f, 1.0f);
        destinations[2] = std::clamp(0.5f + a2 * 0.25f, 0.0f, 1.0f);
        destinations[3] = std::clamp(0.0f + a2 * 0.25f, 0.0f, 1.0f);
        beat += kCycleBeats;
        benchmark::DoNotOptimize(events.data());
        benchmark::DoNotOptimize(destinations.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kCycle);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kCycle), benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoopOfTheSameArithmetic);

// A constant stereo source for the recorder.
class ConstantSource : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < cycle.frameCount; ++f) output.channel(c)[f] = c == 0 ? 0.25f : -0.25f;
    }
};

constexpr std::uint32_t kTakeFrames = 48000 * 4; // four seconds per iteration

// Frames rendered through the engine into the recorder's tap and written on its thread.
void BM_RecorderTapThreadWrites48kStereo(benchmark::State& state) {
    const auto format = *AVAudioFormat::standardFormat(kRate, 2);
    VLSettings::setAudioFormat(format);
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
    auto engine = VLManager::engine();
    (void)engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 1024);
    auto node = std::make_shared<VLNode>(std::make_shared<ConstantSource>(), true);
    engine->connect(node->avAudioUnitOrNode(), engine->outputNode(), format);
    (void)engine->start();
    auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 1024);
    auto recorder = *VLNodeRecorder::create(node);
    for (auto _ : state) {
        (void)recorder->reset();
        (void)recorder->record();
        // Batches small enough for the tap's queue, so no cycle is dropped.
        for (std::uint32_t done = 0; done < kTakeFrames;) {
            for (int i = 0; i < 2 && done < kTakeFrames; ++i, done += 1024) (void)engine->renderOffline(1024, *buffer);
            while (recorder->internalAudioFile()->length() < done) std::this_thread::yield();
        }
        recorder->stop();
    }
    engine->stop();
    state.SetItemsProcessed(state.iterations() * kTakeFrames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * kTakeFrames),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecorderTapThreadWrites48kStereo)->Unit(benchmark::kMillisecond)->UseRealTime();

// libsndfile alone writing the same frames in the same buffers into a CAF file.
void BM_LibsndfileWritesTheSameFrames(benchmark::State& state) {
    const std::string path = platform::temporaryDirectory() + "alone.caf";
    std::vector<float> interleaved(1024 * 2);
    for (std::size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = i % 2 == 0 ? 0.25f : -0.25f;
    for (auto _ : state) {
        SF_INFO info{};
        info.samplerate = static_cast<int>(kRate);
        info.channels = 2;
        info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        for (std::uint32_t done = 0; done < kTakeFrames; done += 1024) {
            sf_writef_float(file, interleaved.data(), 1024);
            sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        }
        sf_close(file);
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kTakeFrames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * kTakeFrames),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LibsndfileWritesTheSameFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
