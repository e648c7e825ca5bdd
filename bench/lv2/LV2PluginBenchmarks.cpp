// Cost of the plug-in's LV2 run() per output frame at 256 frames (default preset, 8 voices,
// 16 MIDI events and a position per block) against the unit's render block called directly
// with the same events (the anchor), and the wrapper's own work against a plain loop that
// copies the same events and buffers; run() again with the editor open and idle, alone and
// beside an instance without one; and the fixed part of a silent run() of 32 frames, still and
// with every continuous port moving.

#include "EditorReady.hpp"
#include "app/Audio/HostParameterOrder.hpp"
#include "extension/AudioUnit/Kestro_AudioUnit.hpp"
#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/LV2EditorHost.hpp"
#include "support/LV2PluginHost.hpp"

#include <benchmark/benchmark.h>
#include <lilv/lilv.h>

#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kFrames = 256;
constexpr double kRate = 48000.0;
constexpr std::uint8_t kVoices[8] = {48, 52, 55, 60, 64, 67, 72, 76};
constexpr int kEventsPerBlock = 16;
constexpr double kTempo = 120.0;

// The block's 16 MIDI events: pitch-wheel moves, which change no voice count.
std::array<std::uint8_t, 3> blockEvent(int index, std::int64_t block) {
    const int bend = 8192 + static_cast<int>((block * kEventsPerBlock + index) % 2000) - 1000;
    return {0xE0, static_cast<std::uint8_t>(bend & 0x7F), static_cast<std::uint8_t>(bend >> 7)};
}

// The run() workload; with `withEditor` the instance's editor is open (and idle) in a parent
// window on $DISPLAY, skipped without an X server.
void runPerFrame(benchmark::State& state, bool withEditor) {
    testkit::LV2World world;
    testkit::LV2Instance instance(world, kRate);
    if (!instance.instance()) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    std::optional<testkit::ParentWindow> parent;
    std::optional<testkit::LV2EditorHost> editor;
    if (withEditor) {
        parent.emplace();
        if (!parent->isOpen()) {
            state.SkipWithError("no X server answers at DISPLAY");
            return;
        }
        editor.emplace(world, instance, *parent);
        if (!editor->isOpen()) {
            state.SkipWithError("the editor did not open");
            return;
        }
        editor->idle();
    }
    for (const std::uint8_t note : kVoices) instance.queueMIDI(0, {0x90, note, 100});
    instance.run(kFrames);
    double beat = 0.0;
    std::int64_t block = 0;
    for (auto _ : state) {
        instance.queuePosition(0, {beat, std::nullopt, std::nullopt, 4.0, kTempo, 1.0});
        for (int e = 0; e < kEventsPerBlock; ++e) {
            const auto bytes = blockEvent(e, block);
            instance.queueMIDI(static_cast<std::uint32_t>(e * 16), {bytes.begin(), bytes.end()});
        }
        instance.run(kFrames);
        benchmark::DoNotOptimize(instance.left(kFrames).data());
        beat += kFrames / kRate * kTempo / 60.0;
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The editor's cost on run() measured beside a plain run(): two instances in one process,
// one of them with its editor open and idle, whose run() calls alternate so that both meet
// the machine's load alike. The time shown is the editor's instance's; the counter
// "editorOverPlain" is its run() time over the other's.
void BM_LV2RunPerFrameEditorOpenBesideNone(benchmark::State& state) {
    testkit::LV2World world;
    testkit::LV2Instance plain(world, kRate);
    testkit::LV2Instance edited(world, kRate);
    testkit::ParentWindow parent;
    testkit::LV2EditorHost editor(world, edited, parent);
    if (!editorReady(state, plain.instance() && edited.instance(), parent, editor)) return;
    for (auto* instance : {&plain, &edited}) {
        for (const std::uint8_t note : kVoices) instance->queueMIDI(0, {0x90, note, 100});
        instance->run(kFrames);
    }
    double beat = 0.0;
    std::int64_t block = 0;
    std::chrono::duration<double> editedTime{0}, plainTime{0};
    const auto timedRun = [&](testkit::LV2Instance& instance) {
        instance.queuePosition(0, {beat, std::nullopt, std::nullopt, 4.0, kTempo, 1.0});
        for (int e = 0; e < kEventsPerBlock; ++e) {
            const auto bytes = blockEvent(e, block);
            instance.queueMIDI(static_cast<std::uint32_t>(e * 16), {bytes.begin(), bytes.end()});
        }
        const auto start = std::chrono::steady_clock::now();
        instance.run(kFrames);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(instance.left(kFrames).data());
        return took;
    };
    for (auto _ : state) {
        // Which one runs first changes every block.
        const bool editedFirst = block % 2 == 0;
        const auto first = timedRun(editedFirst ? edited : plain);
        const auto second = timedRun(editedFirst ? plain : edited);
        editedTime += editedFirst ? first : second;
        plainTime += editedFirst ? second : first;
        state.SetIterationTime((editedFirst ? first : second).count());
        beat += kFrames / kRate * kTempo / 60.0;
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    if (plainTime.count() > 0) state.counters["editorOverPlain"] = editedTime.count() / plainTime.count();
}
BENCHMARK(BM_LV2RunPerFrameEditorOpenBesideNone)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LV2RunPerFrame(benchmark::State& state) { runPerFrame(state, false); }
BENCHMARK(BM_LV2RunPerFrame)->Unit(benchmark::kMicrosecond);

void BM_LV2RunPerFrameWithEditorOpen(benchmark::State& state) { runPerFrame(state, true); }
BENCHMARK(BM_LV2RunPerFrameWithEditorOpen)->Unit(benchmark::kMicrosecond);

void BM_UnitRenderBlockPerFrame(benchmark::State& state) {
    const auto session = AVAudioSession::sharedInstance();
    (void)session->setPreferredSampleRate(kRate);
    session->setHardwareSampleRate(kRate);
    auto made = Kestro_AudioUnit::create();
    if (!made) {
        state.SkipWithError("the unit could not be made");
        return;
    }
    auto unit = *made;
    (void)unit->outputBus()->setFormat(*AVAudioFormat::standardFormat(kRate, 2));
    double beat = 0.0;
    unit->setMusicalContextBlock([&beat](double* tempo, double*, std::int64_t*, double* position, std::int64_t*,
                                         double*) {
        if (tempo) *tempo = kTempo;
        if (position) *position = beat;
        return true;
    });
    unit->setTransportStateBlock([](AUHostTransportStateFlags* flags, double*, double*, double*) {
        if (flags) *flags = AUHostTransportStateMoving;
        return true;
    });
    (void)unit->allocateRenderResources();
    std::vector<float> left(kFrames), right(kFrames);
    AudioBufferList buffers;
    buffers.mNumberBuffers = 2;
    buffers.mBuffers[0] = {1, kFrames * 4, left.data()};
    buffers.mBuffers[1] = {1, kFrames * 4, right.data()};
    AudioTimeStamp timestamp;
    std::array<AURenderEvent, kEventsPerBlock> events{};
    const auto render = [&](std::size_t count) {
        for (std::size_t i = 0; i + 1 < count; ++i) events[i].head.next = &events[i + 1];
        if (count > 0) events[count - 1].head.next = nullptr;
        AudioUnitRenderActionFlags flags = 0;
        platform::RenderThreadScope scope;
        unit->renderBlockBody(&flags, &timestamp, kFrames, 0, &buffers, count ? &events[0] : nullptr,
                              AURenderPullInputBlock{});
    };
    for (std::size_t v = 0; v < 8; ++v) {
        events[v].MIDI = AUMIDIEvent{};
        events[v].MIDI.length = 3;
        events[v].MIDI.data[0] = 0x90;
        events[v].MIDI.data[1] = kVoices[v];
        events[v].MIDI.data[2] = 100;
    }
    render(8);
    std::int64_t block = 0;
    for (auto _ : state) {
        for (int e = 0; e < kEventsPerBlock; ++e) {
            const auto bytes = blockEvent(e, block);
            events[e].MIDI = AUMIDIEvent{};
            events[e].MIDI.eventSampleTime = e * 16;
            events[e].MIDI.length = 3;
            std::memcpy(events[e].MIDI.data, bytes.data(), 3);
        }
        render(kEventsPerBlock);
        benchmark::DoNotOptimize(left.data());
        beat += kFrames / kRate * kTempo / 60.0;
        timestamp.mSampleTime += kFrames;
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    unit->deallocateRenderResources();
    RunLoop::main().runPending();
}
BENCHMARK(BM_UnitRenderBlockPerFrame)->Unit(benchmark::kMicrosecond);

// What the wrapper adds, written out plainly: the ports compared with the values last seen,
// the block's MIDI bytes copied into event records and linked, the position's fields read,
// and the two output buffers filled.
void BM_PlainEventAndBufferCopyPerFrame(benchmark::State& state) {
    std::vector<float> ports(kHostParameterCount, 0.5f), seen(kHostParameterCount, 0.5f);
    std::vector<std::uint8_t> bytes(kEventsPerBlock * 3);
    std::array<AURenderEvent, kHostParameterCount + kEventsPerBlock> events{};
    std::vector<float> source(2 * kFrames, 0.25f), left(kFrames), right(kFrames);
    const double position[3] = {1.0, kTempo, 1.0};
    std::int64_t block = 0;
    for (auto _ : state) {
        for (int e = 0; e < kEventsPerBlock; ++e) {
            const auto event = blockEvent(e, block);
            std::memcpy(&bytes[e * 3], event.data(), 3);
        }
        benchmark::ClobberMemory();
        std::size_t count = 0;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            if (std::memcmp(&ports[i], &seen[i], sizeof(float)) == 0) continue;
            seen[i] = ports[i];
            events[count].parameter = AUParameterEvent{};
            events[count++].parameter.value = ports[i];
        }
        for (int e = 0; e < kEventsPerBlock; ++e) {
            AUMIDIEvent& event = events[count++].MIDI;
            event = AUMIDIEvent{};
            event.eventSampleTime = e * 16;
            event.length = 3;
            std::memcpy(event.data, &bytes[e * 3], 3);
        }
        for (std::size_t i = 0; i + 1 < count; ++i) events[i].head.next = &events[i + 1];
        double tempo = position[1], beat = position[0], speed = position[2];
        benchmark::DoNotOptimize(tempo + beat + speed);
        std::memcpy(left.data(), source.data(), kFrames * sizeof(float));
        std::memcpy(right.data(), source.data() + kFrames, kFrames * sizeof(float));
        benchmark::DoNotOptimize(events.data());
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainEventAndBufferCopyPerFrame)->Unit(benchmark::kMicrosecond);

// The fixed part of run(): silent blocks of 32 frames with no event, against the same blocks
// with every continuous control port (neither whole-numbered, toggled nor enumerated) moving
// each block, alternated on one instance. "still_ns_per_run" and "moving_ns_per_run" are
// thread CPU times per run(); "ns_per_moved_port" is their difference over the ports moved.
void BM_LV2RunSilent32StillAndEveryContinuousPortMoving(benchmark::State& state) {
    constexpr std::uint32_t kShort = 32;
    testkit::LV2World world;
    testkit::LV2Instance instance(world, kRate);
    if (!instance.instance()) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    const LilvPlugin* plugin = world.plugin();
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> minimum(ports), maximum(ports), defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    LilvNode* whole = lilv_new_uri(world.world(), LV2_CORE__integer);
    LilvNode* toggled = lilv_new_uri(world.world(), LV2_CORE__toggled);
    LilvNode* enumerated = lilv_new_uri(world.world(), LV2_CORE__enumeration);
    // Each moving port's index and its two values.
    struct Moving {
        std::uint32_t port;
        float values[2];
    };
    std::vector<Moving> moving;
    for (std::uint32_t i = 0; i < instance.controlPortCount(); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        if (lilv_port_has_property(plugin, port, whole) || lilv_port_has_property(plugin, port, toggled) ||
            lilv_port_has_property(plugin, port, enumerated) || !(maximum[i] > minimum[i]))
            continue;
        const float step = 0.1f * (maximum[i] - minimum[i]);
        const float other = defaults[i] + step <= maximum[i] ? defaults[i] + step : defaults[i] - step;
        moving.push_back({i, {defaults[i], other}});
    }
    for (LilvNode* node : {whole, toggled, enumerated}) lilv_node_free(node);
    for (int b = 0; b < 100; ++b) instance.run(kShort);
    const auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    double still = 0.0, moved = 0.0;
    std::int64_t block = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        instance.run(kShort);
        still += threadSeconds() - start;
        for (const Moving& m : moving) instance.control(m.port) = m.values[(block + 1) % 2];
        start = threadSeconds();
        instance.run(kShort);
        moved += threadSeconds() - start;
        benchmark::DoNotOptimize(instance.left(kShort).data());
        ++block;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["still_ns_per_run"] = still / runs * 1e9;
    state.counters["moving_ns_per_run"] = moved / runs * 1e9;
    state.counters["ports_moved"] = static_cast<double>(moving.size());
    if (!moving.empty()) state.counters["ns_per_moved_port"] = (moved - still) / runs * 1e9 / moving.size();
}
BENCHMARK(BM_LV2RunSilent32StillAndEveryContinuousPortMoving)->Unit(benchmark::kMicrosecond);

} // namespace
