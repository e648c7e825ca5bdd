// The whole instrument rendered offline at 48 kHz in 256-frame cycles, every parameter at the
// default the engine owner pushes at construction (the default sounds included):
// 16 notes held on both layers (32 sampler voices), every effect node in the graph. Counter
// "x_real_time" is seconds of audio rendered per second of work. The variants split the cost:
// the source alone (voices and engine), the instrument without notes (effects and engine) and
// the source without notes (engine and idle voices), and the same with every stage switched on.
// "WithoutBanks" variants take the 48 stopped oscillators and their envelopes out of the graph
// (their mixers disconnected from the layers), so the idle banks' cost is their difference.
// "FullNodeRendering" variants build the instrument with the nodes' shortcuts off (every stage
// and voice computed the long way, no node left out as silent), so the shortcuts' gain is the
// ratio to them in one run; "1Note" variants hold one note on both layers. Counter
// "left_out_per_cycle" is the nodes the engine left out as silent per cycle; run with
// VELORA_RENDER_EVERY_NODE=1 for the figures with every node rendered (the shortcuts kept).

#include "app/Audio/Conductor.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLNodeFullRendering.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr double kRate = 48000;
constexpr AVAudioFrameCount kCycle = 256;

enum class Output { wholeInstrument, sourceOnly };
enum class Banks { inGraph, outOfGraph };
enum class Rendering { withShortcuts, full };

struct Rig {
    std::shared_ptr<AVAudioEngine> engine;
    std::shared_ptr<Conductor> conductor;
    std::shared_ptr<DvxInstrument> instrument;
    std::shared_ptr<AVAudioPCMBuffer> buffer;
    int notes = 0;
    std::uint64_t cycles = 0;

    Rig(Output output, int noteCount, bool everyStageOn, Banks banks, Rendering rendering) : notes(noteCount) {
        VLNodeFullRendering::setOn(rendering == Rendering::full);
        if (!std::getenv("VELORA_RESOURCE_DIR")) {
            // Run from the build folder: the generated bundle sits in its assets folder.
            setenv("VELORA_RESOURCE_DIR", (std::filesystem::current_path() / "assets").c_str(), 0);
        }
        const auto format = *AVAudioFormat::standardFormat(kRate, 2);
        VLSettings::setAudioFormat(format);
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        engine = VLManager::engine();
        (void)engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, kCycle);
        conductor = Conductor::create(Deliverable::plugIn);
        instrument = conductor->instrument;
        // The default sounds arrive on the main queue a moment after construction.
        (void)RunLoop::main().runUntil([this] { return conductor->isPresetLoaded.load(); }, 5.0);
        if (everyStageOn) switchEveryStageOn();
        const auto last = output == Output::wholeInstrument ? instrument->lastNode()->avAudioUnitOrNode()
                                                            : instrument->core->avAudioUnitOrNode();
        engine->connect(last, engine->outputNode(), format);
        if (banks == Banks::outOfGraph) {
            const auto& core = *instrument->core;
            for (const auto& mixer : {core.osc1Mixer, core.pwmOsc1Mixer, core.osc2Mixer, core.pwmOsc2Mixer})
                engine->disconnectNodeOutput(mixer->avAudioUnitOrNode());
        }
        (void)engine->start();
        buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), kCycle);
        strike();
    }
    ~Rig() {
        instrument.reset();
        conductor.reset();
        engine->stop();
        VLNodeFullRendering::setOn(false);
    }
    void switchEveryStageOn() {
        auto& i = *instrument;
        i.tremolo->effect()->setDepth(0.5);
        i.crusher->effect()->setMix(0.5);
        i.distortionMixer->setBalance(0.5);
        i.phaserMixer->setBalance(0.5);
        i.autopan->effect()->setDepth(0.5);
        i.delayMixer->setBalance(0.5);
        i.filter->setCutoffFrequency(3000);
    }
    // The notes on both layers, struck again every two seconds so every voice keeps sounding.
    void strike() {
        for (int n = 0; n < notes; ++n) instrument->playNote(static_cast<std::uint8_t>(40 + 2 * n), 100, 0, 0);
    }
    void cycle() {
        if (++cycles % 375 == 0) strike();
        (void)engine->renderOffline(kCycle, *buffer);
    }
};

void run(benchmark::State& state, Output output, int notes, bool everyStageOn, Banks banks = Banks::inGraph,
         Rendering rendering = Rendering::withShortcuts) {
    Rig rig(output, notes, everyStageOn, banks, rendering);
    const auto& core = *rig.instrument->core;
    if (core.layer1OscMode || core.layer2OscMode || !core.layer1SFZ || !core.layer2SFZ)
        return state.SkipWithError("the default sounds did not load on both layers");
    for (int i = 0; i < 20; ++i) rig.cycle();
    const std::uint64_t leftOutBefore = platform::RenderPlan::leftOutSteps();
    for (auto _ : state) {
        rig.cycle();
        benchmark::DoNotOptimize(rig.buffer->floatChannelData()[0][0]);
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * kCycle / kRate;
    state.counters["x_real_time"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["left_out_per_cycle"] =
        static_cast<double>(platform::RenderPlan::leftOutSteps() - leftOutBefore) / static_cast<double>(state.iterations());
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCycle,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WholeInstrument16NotesBothLayers(benchmark::State& s) { run(s, Output::wholeInstrument, 16, false); }
void BM_WholeInstrument16NotesEveryStageOn(benchmark::State& s) { run(s, Output::wholeInstrument, 16, true); }
void BM_WholeInstrumentNoNotes(benchmark::State& s) { run(s, Output::wholeInstrument, 0, false); }
void BM_WholeInstrumentNoNotesEveryStageOn(benchmark::State& s) { run(s, Output::wholeInstrument, 0, true); }
void BM_SourceOnly16NotesBothLayers(benchmark::State& s) { run(s, Output::sourceOnly, 16, false); }
void BM_SourceOnlyNoNotes(benchmark::State& s) { run(s, Output::sourceOnly, 0, false); }
void BM_WholeInstrumentNoNotesWithoutBanks(benchmark::State& s) {
    run(s, Output::wholeInstrument, 0, false, Banks::outOfGraph);
}
void BM_SourceOnlyNoNotesWithoutBanks(benchmark::State& s) { run(s, Output::sourceOnly, 0, false, Banks::outOfGraph); }
void BM_WholeInstrument1Note(benchmark::State& s) { run(s, Output::wholeInstrument, 1, false); }
void BM_WholeInstrument1NoteFullNodeRendering(benchmark::State& s) {
    run(s, Output::wholeInstrument, 1, false, Banks::inGraph, Rendering::full);
}
void BM_WholeInstrumentNoNotesFullNodeRendering(benchmark::State& s) {
    run(s, Output::wholeInstrument, 0, false, Banks::inGraph, Rendering::full);
}
void BM_SourceOnlyNoNotesFullNodeRendering(benchmark::State& s) {
    run(s, Output::sourceOnly, 0, false, Banks::inGraph, Rendering::full);
}

BENCHMARK(BM_WholeInstrument16NotesBothLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeInstrument16NotesEveryStageOn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeInstrumentNoNotes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeInstrumentNoNotesEveryStageOn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SourceOnly16NotesBothLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SourceOnlyNoNotes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeInstrumentNoNotesWithoutBanks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SourceOnlyNoNotesWithoutBanks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeInstrument1Note)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeInstrument1NoteFullNodeRendering)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeInstrumentNoNotesFullNodeRendering)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SourceOnlyNoNotesFullNodeRendering)->Unit(benchmark::kMicrosecond);

} // namespace
