// The plug-in unit's render block against rendering the unit's engine directly (the anchor),
// at 48 kHz in 256-frame cycles with the default sounds and 8 held notes. Each render-block
// cycle carries 16 host MIDI events (controller changes of an unassigned controller) and a
// rolling host position. "ns_per_frame" is the cost per output frame; the difference of the two
// is what the render block adds.

#include "extension/AudioUnit/Kestro_AudioUnit.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr AUAudioFrameCount kCycle = 256;

struct Rig {
    std::shared_ptr<Kestro_AudioUnit> unit;
    AUInternalRenderBlock block;
    std::vector<float> left = std::vector<float>(kCycle), right = std::vector<float>(kCycle);
    AudioBufferList list;
    std::vector<AURenderEvent> events = std::vector<AURenderEvent>(16);
    double beat = 0;
    double sampleTime = 0;

    Rig() {
        if (!std::getenv("VELORA_RESOURCE_DIR"))
            setenv("VELORA_RESOURCE_DIR", (std::filesystem::current_path() / "assets").c_str(), 0);
        VLSettings::setAudioFormat(*AVAudioFormat::standardFormat(kRate, 2));
        unit = *Kestro_AudioUnit::create();
        RunLoop::main().runFor(1.5); // the default sounds load
        unit->setMusicalContextBlock([this](double* tempo, double*, std::int64_t*, double* position, std::int64_t*,
                                            double*) {
            if (tempo) *tempo = 120;
            if (position) *position = beat;
            return true;
        });
        unit->setTransportStateBlock([](AUHostTransportStateFlags* flags, double*, double*, double*) {
            if (flags) *flags = AUHostTransportStateMoving;
            return true;
        });
        (void)unit->outputBus()->setFormat(*AVAudioFormat::standardFormat(kRate, 2));
        (void)unit->allocateRenderResources();
        block = unit->internalRenderBlock();
        list.mNumberBuffers = 2;
        list.mBuffers[0] = {1, kCycle * sizeof(float), left.data()};
        list.mBuffers[1] = {1, kCycle * sizeof(float), right.data()};
        for (std::size_t i = 0; i < events.size(); ++i) {
            events[i].MIDI = AUMIDIEvent{};
            events[i].MIDI.eventType = AURenderEventType::MIDI;
            events[i].MIDI.eventSampleTime = static_cast<AUEventSampleTime>(i * 16);
            events[i].MIDI.length = 3;
            events[i].MIDI.data[0] = 0xB0;
            events[i].MIDI.data[1] = 102; // no parameter learns it
            events[i].MIDI.data[2] = static_cast<std::uint8_t>(i);
            events[i].MIDI.next = i + 1 < events.size() ? &events[i + 1] : nullptr;
        }
        for (std::uint8_t n = 0; n < 8; ++n) unit->conductor()->receivedMIDINoteOn(48 + 3 * n, 100, 0, std::nullopt, 0);
    }
    ~Rig() {
        unit->deallocateRenderResources();
        unit.reset();
    }
    void renderBlockCycle() {
        AudioTimeStamp timestamp;
        timestamp.mSampleTime = sampleTime;
        (void)block(nullptr, &timestamp, kCycle, 0, &list, events.data(), {});
        sampleTime += kCycle;
        beat += kCycle / kRate * 2; // 120 beats per minute
    }
};

void report(benchmark::State& state) {
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCycle,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EngineDirect8Notes(benchmark::State& state) {
    Rig rig;
    auto engine = rig.unit->engine()->manualRenderingBlock();
    std::int32_t error = 0;
    for (auto _ : state) {
        (void)engine(kCycle, &rig.list, &error);
        benchmark::DoNotOptimize(rig.left[0]);
    }
    report(state);
}

void BM_UnitRenderBlock8Notes16EventsAndPosition(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.renderBlockCycle();
        benchmark::DoNotOptimize(rig.left[0]);
        // The deferred queue is drained as the host's main loop would.
        if (static_cast<std::uint64_t>(rig.sampleTime) % (kCycle * 8) == 0) RunLoop::main().runPending();
    }
    report(state);
}

BENCHMARK(BM_EngineDirect8Notes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnitRenderBlock8Notes16EventsAndPosition)->Unit(benchmark::kMicrosecond);

} // namespace
