// The plug-in's run() beside the instruments a user would pick instead, in one run: Debian's
// synthv1 and samplv1 (LV2) and amsynth (DSSI: Debian ships no LV2 build of it), each under this
// small host with the same features (URID map and unmap, options with the block lengths and the
// sample rate, bounded block length, a worker that does its work between runs) and the same
// notes, 48 kHz. Every round each instrument renders a batch of blocks (4096 frames; 1024 in the
// fixed-cost fit), the one that goes first turning every round; the time is the run() thread's
// CPU time (CLOCK_THREAD_CPUTIME_ID) over the batch, less what reading that clock costs. Reading
// that clock is a system call here (about 1.3 us on this kind of virtual machine), dearer than a
// silent peer's whole block, so a clock read around each block would measure mostly the clock.
// samplv1 gets a 10 s sawtooth written for it, through its sample file property.
//
// BM_PeerInstruments/<notes>/<frames>: "<name>_ns_per_frame" and "ours_over_<name>".
// BM_PeerInstrumentsFixedCost/<notes>: run() cost fitted as a + c x frames over blocks of 32 to
// 1024 frames: "<name>_fixed_ns" (a, per call) and "<name>_ns_per_frame" (c).
// BM_PeerInstrumentsAutomation/<notes>/<frames>/<control>: a host automating one control, moved
// before every other block (control 0 the filter cutoff, 1 the amplitude envelope's release):
// "<name>_moving_ns_per_run" for the blocks after a move, "<name>_still_ns_per_run" for the
// ones between, and "<name>_ns_per_move", their difference.
// Peers: apt-get install synthv1-lv2 samplv1-lv2 amsynth dssi-dev; a peer that is missing is
// left out. Our bundle comes from the build tree (target lv2_content). Run with
// --benchmark_repetitions=5 for medians.

#include <benchmark/benchmark.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#if __has_include(<dssi.h>)
#include <dssi.h>
#include <dlfcn.h>
#define VELORA_HAVE_DSSI 1
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr std::uint32_t kMaxBlock = 1024;
constexpr std::uint32_t kSequenceBytes = 16384;
constexpr const char* kOursURI = "urn:primara:pixtorn";

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What reading the clock twice costs, taken off every timed call (on a virtual machine the
// thread's clock can be a system call of a microsecond or more).
double clockCost() {
    static const double cost = [] {
        constexpr int kReads = 2000;
        double best = 1.0;
        for (int round = 0; round < 5; ++round) {
            const double start = threadSeconds();
            for (int i = 0; i < kReads; ++i) benchmark::DoNotOptimize(threadSeconds());
            best = std::min(best, (threadSeconds() - start) / (kReads + 1));
        }
        return best;
    }();
    return cost;
}

// URIDs for every instrument: one table, taken only while instruments are made.
class URIDs {
public:
    LV2_URID map(const char* uri) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto [at, added] = ids_.try_emplace(uri, static_cast<LV2_URID>(uris_.size() + 1));
        if (added) uris_.push_back(at->first);
        return at->second;
    }
    const char* unmap(LV2_URID id) {
        std::lock_guard<std::mutex> lock(mutex_);
        return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr;
    }
    LV2_URID_Map mapFeature{this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<URIDs*>(h)->map(uri); }};
    LV2_URID_Unmap unmapFeature{this,
                                [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<URIDs*>(h)->unmap(id); }};

private:
    std::mutex mutex_;
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
};

URIDs& urids() {
    static URIDs shared;
    return shared;
}

LilvWorld* world() {
    static LilvWorld* w = [] {
        // synthv1 and samplv1 start a Qt application, which needs no display offscreen.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        LilvWorld* made = lilv_world_new();
        lilv_world_load_all(made);
        const std::string bundle = std::string(VELORA_LV2_FOLDER) + "/Pixtorn.lv2/";
        LilvNode* uri = lilv_new_file_uri(made, nullptr, bundle.c_str());
        lilv_world_load_bundle(made, uri);
        lilv_node_free(uri);
        return made;
    }();
    return w;
}

// A 10 s sawtooth at 220 Hz, 16-bit mono, for samplv1.
std::string sawtoothFile() {
    static const std::string path = [] {
        const std::string file = "/tmp/velora-peer-bench-saw.wav";
        const std::uint32_t frames = static_cast<std::uint32_t>(kRate) * 10;
        std::vector<std::int16_t> data(frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const double phase = std::fmod(220.0 * i / kRate, 1.0);
            data[i] = static_cast<std::int16_t>(12000.0 * (2.0 * phase - 1.0));
        }
        const std::uint32_t bytes = frames * 2, rate = static_cast<std::uint32_t>(kRate), byteRate = rate * 2;
        const std::uint16_t pcm = 1, channels = 1, align = 2, bits = 16;
        const std::uint32_t riffSize = 36 + bytes, fmtSize = 16;
        if (FILE* f = std::fopen(file.c_str(), "wb")) {
            std::fwrite("RIFF", 1, 4, f), std::fwrite(&riffSize, 4, 1, f), std::fwrite("WAVEfmt ", 1, 8, f);
            std::fwrite(&fmtSize, 4, 1, f), std::fwrite(&pcm, 2, 1, f), std::fwrite(&channels, 2, 1, f);
            std::fwrite(&rate, 4, 1, f), std::fwrite(&byteRate, 4, 1, f), std::fwrite(&align, 2, 1, f);
            std::fwrite(&bits, 2, 1, f), std::fwrite("data", 1, 4, f), std::fwrite(&bytes, 4, 1, f);
            std::fwrite(data.data(), 2, frames, f);
            std::fclose(f);
        }
        return file;
    }();
    return path;
}

class Instrument {
public:
    virtual ~Instrument() = default;
    // Queues a MIDI message for the start of the next block.
    virtual void midi(std::uint8_t status, std::uint8_t key, std::uint8_t velocity) = 0;
    // Renders `blocks` blocks of `frames` frames, one after the other; returns the seconds of
    // thread CPU time they took.
    virtual double run(std::uint32_t frames, std::uint32_t blocks = 1) = 0;
    // Picks the control input `control` names (an LV2 port symbol, a LADSPA port name) for
    // `move`; false when there is none.
    virtual bool automate(const std::string& control) = 0;
    // Sets the picked control to the first or the second of two values a tenth of its range apart.
    void move(int which) {
        if (automated_) *automated_ = automatedValues_[which & 1];
    }
    std::string name;

protected:
    void pick(float* port, float minimum, float maximum, float fallback) {
        const float start = std::isfinite(fallback) ? fallback : minimum;
        const float step = 0.1f * (maximum - minimum);
        automated_ = port;
        automatedValues_[0] = start;
        automatedValues_[1] = start + step <= maximum ? start + step : start - step;
    }

private:
    float* automated_ = nullptr;
    float automatedValues_[2]{};
};

// An LV2 instrument: control ports at their defaults, audio inputs on silence, MIDI on the
// first atom input.
class LV2Instrument final : public Instrument {
public:
    static std::unique_ptr<LV2Instrument> make(const char* uri, std::string name) {
        LilvNode* node = lilv_new_uri(world(), uri);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world()), node);
        lilv_node_free(node);
        if (!plugin) return nullptr;
        auto made = std::unique_ptr<LV2Instrument>(new LV2Instrument(plugin));
        if (!made->instance_) return nullptr;
        made->name = std::move(name);
        return made;
    }
    ~LV2Instrument() override {
        if (!instance_) return;
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }

    void midi(std::uint8_t status, std::uint8_t key, std::uint8_t velocity) override {
        if (!input_) return;
        struct {
            LV2_Atom_Event event;
            std::uint8_t bytes[4];
        } e{};
        e.event.body = {3, midiEvent_};
        e.bytes[0] = status;
        e.bytes[1] = key;
        e.bytes[2] = velocity;
        lv2_atom_sequence_append_event(input_, kSequenceBytes - sizeof(LV2_Atom), &e.event);
    }

    // A patch:Set of `property` to a path, for plug-ins that take files as properties.
    void setPath(const char* property, const std::string& path) {
        if (!input_) return;
        std::vector<std::uint8_t> scratch(4096);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &urids().mapFeature);
        lv2_atom_forge_set_buffer(&forge, scratch.data(), scratch.size());
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, urids().map(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, urids().map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, urids().map(property));
        lv2_atom_forge_key(&forge, urids().map(LV2_PATCH__value));
        lv2_atom_forge_path(&forge, path.c_str(), static_cast<std::uint32_t>(path.size() + 1));
        lv2_atom_forge_pop(&forge, &frame);
        const auto* atom = reinterpret_cast<const LV2_Atom*>(scratch.data());
        std::vector<std::uint8_t> event(sizeof(LV2_Atom_Event) + atom->size);
        auto* e = reinterpret_cast<LV2_Atom_Event*>(event.data());
        e->time.frames = 0;
        e->body = *atom;
        std::memcpy(e + 1, atom + 1, atom->size);
        lv2_atom_sequence_append_event(input_, kSequenceBytes - sizeof(LV2_Atom), e);
    }

    bool automate(const std::string& control) override {
        LilvNode* symbol = lilv_new_string(world(), control.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, symbol);
        lilv_node_free(symbol);
        if (!port) return false;
        const std::uint32_t index = lilv_port_get_index(plugin_, port);
        if (index >= mins_.size() || !(maxs_[index] > mins_[index])) return false;
        pick(&controls_[index], mins_[index], maxs_[index], controls_[index]);
        return true;
    }

    double run(std::uint32_t frames, std::uint32_t blocks) override {
        const double start = threadSeconds();
        for (std::uint32_t b = 0; b < blocks; ++b) {
            for (auto& output : atomOutputs_) {
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(output.data());
                seq->atom.type = chunk_;
                seq->atom.size = kSequenceBytes - sizeof(LV2_Atom);
            }
            lilv_instance_run(instance_, frames);
            if (input_) lv2_atom_sequence_clear(input_);
            // The worker's turn, after run(): requests made during run() are done and answered.
            doWork();
        }
        return threadSeconds() - start - clockCost();
    }

private:
    explicit LV2Instrument(const LilvPlugin* plugin) : plugin_(plugin) {
        midiEvent_ = urids().map(LV2_MIDI__MidiEvent);
        chunk_ = urids().map(LV2_ATOM__Chunk);
        const LV2_URID intType = urids().map(LV2_ATOM__Int), floatType = urids().map(LV2_ATOM__Float);
        options_ = {
            {LV2_OPTIONS_INSTANCE, 0, urids().map(LV2_BUF_SIZE__minBlockLength), 4, intType, &minBlock_},
            {LV2_OPTIONS_INSTANCE, 0, urids().map(LV2_BUF_SIZE__maxBlockLength), 4, intType, &maxBlock_},
            {LV2_OPTIONS_INSTANCE, 0, urids().map(LV2_BUF_SIZE__nominalBlockLength), 4, intType, &nominalBlock_},
            {LV2_OPTIONS_INSTANCE, 0, urids().map(LV2_BUF_SIZE__sequenceSize), 4, intType, &sequenceSize_},
            {LV2_OPTIONS_INSTANCE, 0, urids().map(LV2_PARAMETERS__sampleRate), 4, floatType, &rate_},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        schedule_ = {this, [](LV2_Worker_Schedule_Handle h, std::uint32_t size, const void* data) {
                         auto* self = static_cast<LV2Instrument*>(h);
                         const auto* bytes = static_cast<const std::uint8_t*>(data);
                         self->requests_.emplace_back(bytes, bytes + size);
                         return LV2_WORKER_SUCCESS;
                     }};
        features_[0] = {LV2_URID__map, &urids().mapFeature};
        features_[1] = {LV2_URID__unmap, &urids().unmapFeature};
        features_[2] = {LV2_OPTIONS__options, options_.data()};
        features_[3] = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        features_[4] = {LV2_WORKER__schedule, &schedule_};
        for (int i = 0; i < 5; ++i) featureList_[i] = &features_[i];
        featureList_[5] = nullptr;
        instance_ = lilv_plugin_instantiate(plugin, kRate, featureList_);
        if (!instance_) return;
        worker_ = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
        controls_.assign(ports, 0.0f);
        mins_.assign(ports, 0.0f);
        maxs_.assign(ports, 0.0f);
        std::vector<float> defaults(ports);
        lilv_plugin_get_port_ranges_float(plugin, mins_.data(), maxs_.data(), defaults.data());
        LilvNode* audio = lilv_new_uri(world(), LILV_URI_AUDIO_PORT);
        LilvNode* control = lilv_new_uri(world(), LILV_URI_CONTROL_PORT);
        LilvNode* atom = lilv_new_uri(world(), LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri(world(), LILV_URI_INPUT_PORT);
        for (std::uint32_t p = 0; p < ports; ++p) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            const bool isInput = lilv_port_is_a(plugin, port, input);
            if (lilv_port_is_a(plugin, port, control)) {
                controls_[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
                lilv_instance_connect_port(instance_, p, &controls_[p]);
            } else if (lilv_port_is_a(plugin, port, audio)) {
                if (isInput) {
                    lilv_instance_connect_port(instance_, p, silence_.data());
                } else {
                    outputs_.emplace_back(kMaxBlock);
                    lilv_instance_connect_port(instance_, p, outputs_.back().data());
                }
            } else if (lilv_port_is_a(plugin, port, atom)) {
                auto& buffer = isInput ? atomInputs_.emplace_back(kSequenceBytes / 8) : atomOutputs_.emplace_back(kSequenceBytes / 8);
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
                seq->atom.type = urids().map(LV2_ATOM__Sequence);
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                lilv_instance_connect_port(instance_, p, seq);
                if (isInput && !input_) input_ = seq;
            } else {
                // CV and other ports read or write a scratch block.
                lilv_instance_connect_port(instance_, p, scratch_.emplace_back(kMaxBlock).data());
            }
        }
        for (LilvNode* n : {audio, control, atom, input}) lilv_node_free(n);
        lilv_instance_activate(instance_);
    }

    void doWork() {
        if (!worker_) return requests_.clear();
        while (!requests_.empty()) {
            auto pending = std::move(requests_);
            requests_.clear();
            for (const auto& r : pending)
                worker_->work(lilv_instance_get_handle(instance_), respond, this, static_cast<std::uint32_t>(r.size()),
                              r.data());
        }
        for (const auto& r : responses_)
            worker_->work_response(lilv_instance_get_handle(instance_), static_cast<std::uint32_t>(r.size()), r.data());
        responses_.clear();
        if (worker_->end_run) worker_->end_run(lilv_instance_get_handle(instance_));
    }
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, std::uint32_t size, const void* data) {
        auto* self = static_cast<LV2Instrument*>(h);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        self->responses_.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    const LilvPlugin* plugin_;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    LV2_URID midiEvent_ = 0, chunk_ = 0;
    std::int32_t minBlock_ = 1, maxBlock_ = kMaxBlock, nominalBlock_ = 256, sequenceSize_ = kSequenceBytes;
    float rate_ = static_cast<float>(kRate);
    std::vector<LV2_Options_Option> options_;
    LV2_Worker_Schedule schedule_{};
    LV2_Feature features_[5]{};
    const LV2_Feature* featureList_[6]{};
    std::vector<float> controls_, mins_, maxs_;
    std::vector<float> silence_ = std::vector<float>(kMaxBlock);
    std::vector<std::vector<float>> outputs_, scratch_;
    std::vector<std::vector<std::uint64_t>> atomInputs_, atomOutputs_;
    LV2_Atom_Sequence* input_ = nullptr;
    std::vector<std::vector<std::uint8_t>> requests_, responses_;
};

#ifdef VELORA_HAVE_DSSI
// A DSSI instrument: control inputs at their hinted defaults, MIDI as sequencer events.
class DSSIInstrument final : public Instrument {
public:
    static std::unique_ptr<DSSIInstrument> make(const char* path, std::string name) {
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        auto entry = reinterpret_cast<DSSI_Descriptor_Function>(dlsym(library, "dssi_descriptor"));
        const DSSI_Descriptor* descriptor = entry ? entry(0) : nullptr;
        if (!descriptor || !descriptor->run_synth) return nullptr;
        auto made = std::unique_ptr<DSSIInstrument>(new DSSIInstrument(descriptor));
        if (!made->handle_) return nullptr;
        made->name = std::move(name);
        return made;
    }
    ~DSSIInstrument() override {
        const LADSPA_Descriptor* l = descriptor_->LADSPA_Plugin;
        if (l->deactivate) l->deactivate(handle_);
        l->cleanup(handle_);
    }
    void midi(std::uint8_t status, std::uint8_t key, std::uint8_t velocity) override {
        snd_seq_event_t e{};
        e.type = (status & 0xF0) == 0x90 && velocity > 0 ? SND_SEQ_EVENT_NOTEON : SND_SEQ_EVENT_NOTEOFF;
        e.time.tick = 0;
        e.data.note.channel = status & 0x0F;
        e.data.note.note = key;
        e.data.note.velocity = velocity;
        events_.push_back(e);
    }
    bool automate(const std::string& control) override {
        const LADSPA_Descriptor* l = descriptor_->LADSPA_Plugin;
        for (unsigned long p = 0; p < l->PortCount; ++p) {
            const LADSPA_PortDescriptor d = l->PortDescriptors[p];
            if (control != l->PortNames[p] || !LADSPA_IS_PORT_CONTROL(d) || !LADSPA_IS_PORT_INPUT(d)) continue;
            const LADSPA_PortRangeHint& h = l->PortRangeHints[p];
            const bool bounded = LADSPA_IS_HINT_BOUNDED_BELOW(h.HintDescriptor) && LADSPA_IS_HINT_BOUNDED_ABOVE(h.HintDescriptor);
            if (!bounded || !(h.UpperBound > h.LowerBound)) return false;
            pick(&controls_[p], h.LowerBound, h.UpperBound, controls_[p]);
            return true;
        }
        return false;
    }

    double run(std::uint32_t frames, std::uint32_t blocks) override {
        const double start = threadSeconds();
        for (std::uint32_t b = 0; b < blocks; ++b) {
            descriptor_->run_synth(handle_, frames, events_.data(), static_cast<unsigned long>(events_.size()));
            events_.clear();
        }
        return threadSeconds() - start - clockCost();
    }

private:
    explicit DSSIInstrument(const DSSI_Descriptor* descriptor) : descriptor_(descriptor) {
        const LADSPA_Descriptor* l = descriptor->LADSPA_Plugin;
        handle_ = l->instantiate(l, static_cast<unsigned long>(kRate));
        if (!handle_) return;
        controls_.assign(l->PortCount, 0.0f);
        events_.reserve(64);
        for (unsigned long p = 0; p < l->PortCount; ++p) {
            const LADSPA_PortDescriptor d = l->PortDescriptors[p];
            if (LADSPA_IS_PORT_CONTROL(d)) {
                controls_[p] = hintedDefault(l->PortRangeHints[p]);
                l->connect_port(handle_, p, &controls_[p]);
            } else if (LADSPA_IS_PORT_INPUT(d)) {
                l->connect_port(handle_, p, silence_.data());
            } else {
                l->connect_port(handle_, p, outputs_.emplace_back(kMaxBlock).data());
            }
        }
        if (l->activate) l->activate(handle_);
    }
    static float hintedDefault(const LADSPA_PortRangeHint& h) {
        const LADSPA_PortRangeHintDescriptor d = h.HintDescriptor;
        const float lo = h.LowerBound, hi = h.UpperBound;
        switch (d & LADSPA_HINT_DEFAULT_MASK) {
        case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
        case LADSPA_HINT_DEFAULT_LOW: return 0.75f * lo + 0.25f * hi;
        case LADSPA_HINT_DEFAULT_MIDDLE: return 0.5f * (lo + hi);
        case LADSPA_HINT_DEFAULT_HIGH: return 0.25f * lo + 0.75f * hi;
        case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
        case LADSPA_HINT_DEFAULT_0: return 0.0f;
        case LADSPA_HINT_DEFAULT_1: return 1.0f;
        case LADSPA_HINT_DEFAULT_100: return 100.0f;
        case LADSPA_HINT_DEFAULT_440: return 440.0f;
        default: return LADSPA_IS_HINT_BOUNDED_BELOW(d) ? lo : 0.0f;
        }
    }

    const DSSI_Descriptor* descriptor_;
    LADSPA_Handle handle_ = nullptr;
    std::vector<float> controls_;
    std::vector<float> silence_ = std::vector<float>(kMaxBlock);
    std::vector<std::vector<float>> outputs_;
    std::vector<snd_seq_event_t> events_;
};
#endif

// Every instrument there is, ours first, each holding `notes` notes (48, 50, ...) after a
// second of sound; ours is given a second of wall time first to load its default sounds.
std::vector<std::unique_ptr<Instrument>> instruments(int notes) {
    std::vector<std::unique_ptr<Instrument>> all;
    if (auto ours = LV2Instrument::make(kOursURI, "ours")) all.push_back(std::move(ours));
    if (auto synth = LV2Instrument::make("http://synthv1.sourceforge.net/lv2", "synthv1")) all.push_back(std::move(synth));
    if (auto sampler = LV2Instrument::make("http://samplv1.sourceforge.net/lv2", "samplv1")) {
        sampler->setPath("http://samplv1.sourceforge.net/lv2#P101_SAMPLE_FILE", sawtoothFile());
        all.push_back(std::move(sampler));
    }
#ifdef VELORA_HAVE_DSSI
    if (auto am = DSSIInstrument::make("/usr/lib/dssi/amsynth_dssi.so", "amsynth")) all.push_back(std::move(am));
#endif
    for (auto& i : all) i->run(256);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (auto& i : all) {
        for (int n = 0; n < notes; ++n) i->midi(0x90, static_cast<std::uint8_t>(48 + 2 * n), 100);
        for (int b = 0; b < static_cast<int>(kRate) / 256; ++b) i->run(256);
    }
    return all;
}

void report(benchmark::State& state, const std::vector<std::unique_ptr<Instrument>>& all,
            const std::vector<double>& seconds, double frames) {
    if (all.empty() || all[0]->name != "ours") return state.SkipWithError("the plug-in did not load");
    const double ours = seconds[0] / frames * 1e9;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const double ns = seconds[i] / frames * 1e9;
        state.counters[all[i]->name + "_ns_per_frame"] = ns;
        if (i > 0 && ns > 0) state.counters["ours_over_" + all[i]->name] = ours / ns;
    }
}

void BM_PeerInstruments(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const auto frames = static_cast<std::uint32_t>(state.range(1));
    auto all = instruments(notes);
    std::vector<double> seconds(all.size());
    std::size_t round = 0;
    const std::uint32_t blocks = std::max<std::uint32_t>(1, 4096 / frames);
    for (auto _ : state) {
        for (std::size_t k = 0; k < all.size(); ++k) {
            const std::size_t i = (k + round) % all.size();
            seconds[i] += all[i]->run(frames, blocks);
        }
        ++round;
    }
    report(state, all, seconds, static_cast<double>(state.iterations()) * frames * blocks);
}
BENCHMARK(BM_PeerInstruments)
    ->ArgNames({"notes", "frames"})
    ->Args({0, 256})->Args({1, 256})->Args({16, 256})
    ->Args({0, 32})->Args({1, 32})->Args({16, 32})
    ->Unit(benchmark::kMicrosecond);

void BM_PeerInstrumentsFixedCost(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    auto all = instruments(notes);
    const std::uint32_t sizes[] = {32, 64, 128, 256, 512, 1024};
    constexpr std::size_t kSizes = std::size(sizes);
    // seconds[i][s]: instrument i's time in blocks of sizes[s]; each round renders 1024 frames
    // at each size.
    std::vector<std::vector<double>> seconds(all.size(), std::vector<double>(kSizes));
    std::size_t round = 0;
    for (auto _ : state) {
        for (std::size_t s = 0; s < kSizes; ++s, ++round) {
            for (std::size_t k = 0; k < all.size(); ++k) {
                const std::size_t i = (k + round) % all.size();
                seconds[i][s] += all[i]->run(sizes[s], kMaxBlock / sizes[s]);
            }
        }
    }
    if (all.empty() || all[0]->name != "ours") return state.SkipWithError("the plug-in did not load");
    const double iterations = static_cast<double>(state.iterations());
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Least squares of the cost per call against the block length.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t s = 0; s < kSizes; ++s) {
            const double x = sizes[s];
            const double calls = iterations * (kMaxBlock / sizes[s]);
            const double y = seconds[i][s] / calls * 1e9;
            sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
        const double n = kSizes;
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double fixed = (sy - slope * sx) / n;
        state.counters[all[i]->name + "_fixed_ns"] = fixed;
        state.counters[all[i]->name + "_ns_per_frame"] = slope;
    }
}
BENCHMARK(BM_PeerInstrumentsFixedCost)->ArgName("notes")->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

// Each instrument's name for the automated control, by the benchmark's control argument.
std::string automatedControl(const std::string& instrument, int control) {
    static const std::map<std::string, std::array<const char*, 2>> names = {
        {"ours", {"pixtorncutoff", "pixtornrelease"}},
        {"synthv1", {"DCF1_CUTOFF", "DCA1_RELEASE"}},
        {"samplv1", {"DCF1_CUTOFF", "DCA1_RELEASE"}},
        {"amsynth", {"filter_cutoff", "amp_release"}},
    };
    const auto found = names.find(instrument);
    return found == names.end() ? std::string() : found->second[control & 1];
}

void BM_PeerInstrumentsAutomation(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const auto frames = static_cast<std::uint32_t>(state.range(1));
    const int control = static_cast<int>(state.range(2));
    auto all = instruments(notes);
    if (all.empty() || all[0]->name != "ours") return state.SkipWithError("the plug-in did not load");
    // An instrument without the control is left out.
    std::erase_if(all, [control](const auto& i) { return !i->automate(automatedControl(i->name, control)); });
    if (all.empty() || all[0]->name != "ours") return state.SkipWithError("the plug-in has no such control");
    std::vector<double> moving(all.size()), still(all.size());
    std::size_t round = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < all.size(); ++k) {
            const std::size_t i = (k + round) % all.size();
            all[i]->move(static_cast<int>(round));
            moving[i] += all[i]->run(frames);
            still[i] += all[i]->run(frames);
        }
        ++round;
    }
    const double runs = static_cast<double>(state.iterations());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string& name = all[i]->name;
        state.counters[name + "_moving_ns_per_run"] = moving[i] / runs * 1e9;
        state.counters[name + "_still_ns_per_run"] = still[i] / runs * 1e9;
        state.counters[name + "_ns_per_move"] = (moving[i] - still[i]) / runs * 1e9;
    }
}
BENCHMARK(BM_PeerInstrumentsAutomation)
    ->ArgNames({"notes", "frames", "control"})
    ->Args({0, 32, 0})->Args({0, 32, 1})->Args({16, 256, 0})->Args({16, 256, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
