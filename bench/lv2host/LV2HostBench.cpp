// Hosting cost of LV2 plug-ins: two chained hosted effects (the example amplifier, one
// instance per channel, into the stereo delay) and a hosted instrument holding 16 notes,
// each rendered in 256-frame stereo cycles through the hosted units, against the same
// plug-ins run through lilv in a plain loop over the same buffers. Counter "ns_per_frame".
// The ratio of a hosted case to its plain loop is the hosting cost (goal: at most 1.5).

#include "platform/audiotoolbox/AVAudioUnitComponentManager.hpp"
#include "platform/audiotoolbox/LV2AudioUnit.hpp"

#include <benchmark/benchmark.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

// Sets the cycle length, the limit given to the hosted units and the length of each Stereo buffer,
// so a render or run may not ask for more frames than this.
constexpr std::uint32_t kFrames = 256;
constexpr double kRate = 44100;
constexpr const char* kAmp = "http://lv2plug.in/plugins/eg-amp";
constexpr const char* kDelay = "http://drobilla.net/plugins/mda/Delay";
constexpr const char* kPiano = "http://drobilla.net/plugins/mda/EPiano";

// The world is scanned once, on the first call, and shared by the hosted units and the plain
// loops, so both sides find the same plug-ins. The static pointer keeps it alive until the program
// ends.
std::shared_ptr<platform::LV2World> world() {
    static auto scanned = [] {
        // Must come before the scan, which depends on the search path. A path already set by the
        // user is kept.
        if (!std::getenv("LV2_PATH")) setenv("LV2_PATH", "/usr/lib/lv2", 1);
        return platform::LV2World::scan();
    }();
    return scanned;
}

// Gives null when the plug-in is absent or any setup step fails, which the benchmarks turn into a
// skip. The frame limit is set before the render resources are allocated, because allocation
// relies on it.
std::shared_ptr<AUAudioUnit> hosted(const char* uri) {
    const auto* plugin = world()->plugin(uri);
    if (!plugin) return nullptr;
    auto unit = platform::LV2AudioUnit::make(AVAudioUnitComponentManager::descriptionForPlugin(*plugin), world(), *plugin);
    if (!unit || !(*unit)->setMaximumFramesToRender(kFrames) || !(*unit)->allocateRenderResources()) return nullptr;
    return *unit;
}

struct Stereo {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    // The list points into the two vectors and owns nothing, so this Stereo must outlive it and
    // the vectors must not be resized. Each buffer is one channel of 256 * 4 = 1024 bytes.
    AudioBufferList list() {
        AudioBufferList l;
        l.mNumberBuffers = 2;
        l.mBuffers[0] = {1, kFrames * 4, left.data()};
        l.mBuffers[1] = {1, kFrames * 4, right.data()};
        return l;
    }
};

Stereo input() {
    Stereo in;
    // A ramp from 0 to 0.25 * 63 / 64, about 0.246, repeated every 64 frames. As 256 is a multiple
    // of 64, repeating the buffer each cycle leaves no extra jump at the seam.
    for (std::uint32_t i = 0; i < kFrames; ++i) in.left[i] = in.right[i] = 0.25f * static_cast<float>(i % 64) / 64.0f;
    return in;
}

// Rendering is pulled from the end: the delay asks pullAmp for its input, which renders the
// amplifier into the delay's list, and the amplifier in turn asks pullSource for the ramp.
void BM_HostedEffectChain(benchmark::State& state) {
    auto amp = hosted(kAmp);
    auto delay = hosted(kDelay);
    if (!amp || !delay) return state.SkipWithError("LV2 subjects missing");
    Stereo in = input(), out;
    AudioTimeStamp stamp{};
    auto pullSource = [&](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t frames, std::int64_t,
                          AudioBufferList* data) -> OSStatus {
        platform::copyAudioBufferList(in.list(), *data, frames);
        return 0;
    };
    auto pullAmp = [&](AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, std::uint32_t frames, std::int64_t,
                       AudioBufferList* data) -> OSStatus { return amp->render(nullptr, ts, frames, 0, data, pullSource); };
    for (auto _ : state) {
        // Built afresh each cycle, so whatever a render does to the list's pointers or sizes does
        // not carry over to the next.
        AudioBufferList list = out.list();
        delay->render(nullptr, &stamp, kFrames, 0, &list, pullAmp);
        stamp.mSampleTime += kFrames;
        benchmark::DoNotOptimize(out.left.data());
    }
    // The inverted rate is time per frame: 1000 iterations are 256000 frames, so 2.56 ms of work
    // gives 10 ns.
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostedEffectChain)->Unit(benchmark::kMicrosecond);

// A lilv instance with its control ports at their defaults and its atom ports on empty sequences.
struct Plain {
    LilvInstance* handle = nullptr;
    // Indexed by port number, with unused entries for ports of other kinds. The plug-in holds
    // addresses into this vector, so it must not be resized once the ports are connected.
    std::vector<float> controls;
    // 64-bit elements give the sequences the 8-byte alignment that atoms need.
    std::vector<std::vector<std::uint64_t>> atoms;
    const platform::LV2PluginInfo* info = nullptr;

    // The plug-in must exist in the world, since info is dereferenced without a check; callers
    // test for it first. Audio ports stay unconnected until audio() is called, which must happen
    // before the first run.
    explicit Plain(const char* uri) {
        info = world()->plugin(uri);
        auto& urids = platform::LV2URIDMap::shared();
        LV2_Feature map{LV2_URID__map, urids.mapFeatureData()};
        const LV2_Feature* features[] = {&map, nullptr};
        handle = world()->instantiate(uri, kRate, features);
        controls.assign(info->ports.size(), 0.0f);
        atoms.resize(info->ports.size());
        for (const auto& p : info->ports) {
            if (p.kind == platform::LV2PortInfo::Kind::controlInput) controls[p.index] = p.defaultValue;
            if (p.kind == platform::LV2PortInfo::Kind::controlInput || p.kind == platform::LV2PortInfo::Kind::controlOutput)
                lilv_instance_connect_port(handle, p.index, &controls[p.index]);
            if (p.kind == platform::LV2PortInfo::Kind::atomInput || p.kind == platform::LV2PortInfo::Kind::atomOutput) {
                atoms[p.index].assign(2048, 0);
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[p.index].data());
                seq->atom.type = urids.map(LV2_ATOM__Sequence);
                // An empty sequence still counts its 8-byte body header in the size; events are
                // appended after it.
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                lilv_instance_connect_port(handle, p.index, seq);
            }
        }
        lilv_instance_activate(handle);
    }
    ~Plain() {
        lilv_instance_deactivate(handle);
        lilv_instance_free(handle);
    }
    // Connects the audio ports in order to the given buffers.
    void audio(std::vector<float*> ins, std::vector<float*> outs) {
        // The vectors must hold at least as many pointers as the plug-in has audio ports of each
        // direction, since the indexes are not checked.
        std::size_t i = 0, o = 0;
        for (const auto& p : info->ports) {
            if (p.kind == platform::LV2PortInfo::Kind::audioInput) lilv_instance_connect_port(handle, p.index, ins[i++]);
            if (p.kind == platform::LV2PortInfo::Kind::audioOutput) lilv_instance_connect_port(handle, p.index, outs[o++]);
        }
    }
    // The first atom input in port order, or null if there is none.
    LV2_Atom_Sequence* sequence() {
        for (const auto& p : info->ports)
            if (p.kind == platform::LV2PortInfo::Kind::atomInput)
                return reinterpret_cast<LV2_Atom_Sequence*>(atoms[p.index].data());
        return nullptr;
    }
};

void BM_LilvEffectChain(benchmark::State& state) {
    if (!world()->plugin(kAmp) || !world()->plugin(kDelay)) return state.SkipWithError("LV2 subjects missing");
    Plain ampLeft(kAmp), ampRight(kAmp), delay(kDelay);
    Stereo in = input(), mid, out;
    // The buffers are connected once and reused, so the loop has nothing to do but run. Both
    // amplifiers must run before the delay, which reads what they wrote to mid in the same cycle.
    ampLeft.audio({in.left.data()}, {mid.left.data()});
    ampRight.audio({in.right.data()}, {mid.right.data()});
    delay.audio({mid.left.data(), mid.right.data()}, {out.left.data(), out.right.data()});
    for (auto _ : state) {
        lilv_instance_run(ampLeft.handle, kFrames);
        lilv_instance_run(ampRight.handle, kFrames);
        lilv_instance_run(delay.handle, kFrames);
        benchmark::DoNotOptimize(out.left.data());
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LilvEffectChain)->Unit(benchmark::kMicrosecond);

void BM_HostedInstrument16Notes(benchmark::State& state) {
    auto piano = hosted(kPiano);
    if (!piano) return state.SkipWithError("LV2 subjects missing");
    for (std::uint8_t n = 0; n < 16; ++n) {
        // Every second key from 48 to 78. No note-off follows, so the notes stay held.
        const std::uint8_t on[] = {0x90, static_cast<std::uint8_t>(48 + 2 * n), 100};
        piano->scheduleMIDIEvent(AUEventSampleTimeImmediate, 0, 3, on);
    }
    Stereo out;
    AudioTimeStamp stamp{};
    for (auto _ : state) {
        AudioBufferList list = out.list();
        // An instrument has no input to fetch, hence the empty pull block.
        piano->render(nullptr, &stamp, kFrames, 0, &list, {});
        stamp.mSampleTime += kFrames;
        benchmark::DoNotOptimize(out.left.data());
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostedInstrument16Notes)->Unit(benchmark::kMicrosecond);

void BM_LilvInstrument16Notes(benchmark::State& state) {
    if (!world()->plugin(kPiano)) return state.SkipWithError("LV2 subjects missing");
    Plain piano(kPiano);
    Stereo out;
    piano.audio({}, {out.left.data(), out.right.data()});
    LV2_Atom_Sequence* seq = piano.sequence();
    const LV2_URID midi = platform::LV2URIDMap::shared().map(LV2_MIDI__MidiEvent);
    for (std::uint8_t n = 0; n < 16; ++n) {
        // The MIDI bytes must directly follow the event header, because appending copies header
        // and body as one block: 16 + 3 bytes, padded to 24 in the sequence.
        struct {
            LV2_Atom_Event event;
            std::uint8_t bytes[4];
        } e{};
        e.event.body = {3, midi};
        e.bytes[0] = 0x90;
        e.bytes[1] = static_cast<std::uint8_t>(48 + 2 * n);
        e.bytes[2] = 100;
        // The capacity is 16384 - 8 = 16376 bytes, as an atom's size leaves out its own header.
        lv2_atom_sequence_append_event(seq, 2048 * 8 - sizeof(LV2_Atom), &e.event);
    }
    // Delivers the note-ons once, outside the timed loop.
    lilv_instance_run(piano.handle, kFrames);
    for (auto _ : state) {
        // Without this the plug-in would read the same 16 note-ons again in every cycle.
        lv2_atom_sequence_clear(seq);
        lilv_instance_run(piano.handle, kFrames);
        benchmark::DoNotOptimize(out.left.data());
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LilvInstrument16Notes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
