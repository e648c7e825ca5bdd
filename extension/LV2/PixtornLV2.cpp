#include "extension/LV2/PixtornLV2.hpp"

#include "extension/AudioUnit/AudioUnitViewController.hpp"
#include "extension/AudioUnit/KestroStateCheck.hpp"
#include "extension/AudioUnit/Kestro_AudioUnit.hpp"
#include "extension/LV2/LV2Identity.hpp"
#include "extension/LV2/PixtornEditor.hpp"
#include "extension/LV2/StateText.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Timer.hpp"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>

namespace {

// How often the control thread looks for events `run` ignored.
constexpr double kReportPeriodSeconds = 0.5;
// Beyond a scheduled delay, the time the unit's own follow-up steps (the layer sounds, the
// volume last) take, and a margin that orders this wait after them.
constexpr double kSettleSeconds = std::max(Conductor::kSoundLoadDelaySeconds, Conductor::kMainVolumeDelaySeconds);
constexpr double kOrderingMarginSeconds = 0.02;
// How a refused state or preset begins its log line, as the unit's own refusals do.
constexpr const char* kRefused = "Error: refused a saved state, which is unchanged: ";

// The editor's pictures lie in "Resources" beside this shared object; a folder the environment
// names wins. Once per process.
void findBundleResources() {
    static std::once_flag found;
    std::call_once(found, [] {
        if (const char* chosen = std::getenv("VELORA_RESOURCE_DIR"); chosen && *chosen) return;
        Dl_info info{};
        if (::dladdr(reinterpret_cast<const void*>(&findBundleResources), &info) == 0 || !info.dli_fname) return;
        std::error_code ec;
        const auto folder = std::filesystem::canonical(info.dli_fname, ec).parent_path() / "Resources";
        if (!ec && std::filesystem::is_directory(folder, ec)) platform::setResourceDirectory(folder);
    });
}

const void* featureData(const LV2_Feature* const* features, const char* uri) {
    for (auto f = features; f && *f; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

} // namespace

std::unique_ptr<PixtornLV2> PixtornLV2::create(double sampleRate, const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
    const auto* unmap = static_cast<const LV2_URID_Unmap*>(featureData(features, LV2_URID__unmap));
    if (!map) {
        std::fprintf(stderr, "%s: the host offers no URID map\n", lv2identity::kPluginName);
        return nullptr;
    }
    if (!(sampleRate > 0)) {
        std::fprintf(stderr, "%s: the host gives no sample rate\n", lv2identity::kPluginName);
        return nullptr;
    }
    findBundleResources();
    std::unique_ptr<PixtornLV2> plugin(new PixtornLV2(sampleRate, map, unmap));
    bool made = false;
    plugin->control_->run([&] { made = plugin->makeUnit(); });
    if (!made) return nullptr;
    return plugin;
}

PixtornLV2::PixtornLV2(double sampleRate, const LV2_URID_Map* map, const LV2_URID_Unmap* unmap)
    : sampleRate_(sampleRate), unmap_(unmap), control_(ControlThread::acquire()), position_(sampleRate) {
    const auto id = [map](const char* uri) { return map->map(map->handle, uri); };
    urids_ = URIDs{id(LV2_ATOM__String),     id(LV2_ATOM__Object),         id(LV2_ATOM__Blank),
                   id(LV2_ATOM__Int),        id(LV2_ATOM__Long),           id(LV2_ATOM__Float),
                   id(LV2_ATOM__Double),     id(LV2_MIDI__MidiEvent),      id(LV2_TIME__Position),
                   id(LV2_TIME__beat),       id(LV2_TIME__bar),            id(LV2_TIME__barBeat),
                   id(LV2_TIME__beatsPerBar), id(LV2_TIME__beatsPerMinute), id(LV2_TIME__speed),
                   id(lv2identity::kFullStateURI), id(lv2identity::kPresetNameURI)};
    timestamp_.mFlags = kAudioTimeStampSampleTimeValid;
}

bool PixtornLV2::makeUnit() {
    // The session reports the host's rate before the unit reads it at construction.
    const auto session = AVAudioSession::sharedInstance();
    (void)session->setPreferredSampleRate(sampleRate_);
    session->setHardwareSampleRate(sampleRate_);
    // The view controller is the unit's factory and lives as long as the instance; its view
    // loads when the editor first opens.
    viewController_ = UIViewController::create<AudioUnitViewController>();
    auto made = viewController_->createAudioUnit(Kestro_AudioUnit::kestroComponentDescription());
    if (!made) {
        VLLog("Pixtorn LV2: the unit could not be made:", made.error().localizedDescription());
        viewController_.reset();
        return false;
    }
    unit_ = std::static_pointer_cast<Kestro_AudioUnit>(*made);
    latestValues_ = unit_->latestValues().get();
    latencyFrames_ = static_cast<float>(unit_->conductor()->instrument->latencyFrames(sampleRate_));
    const auto format = AVAudioFormat::standardFormat(sampleRate_, 2);
    if (!format || !unit_->outputBus() || !unit_->outputBus()->setFormat(*format)) {
        VLLog("Pixtorn LV2: the output bus does not take", sampleRate_, "Hz");
        unit_.reset();
        return false;
    }
    unit_->setMusicalContextBlock([this](double* tempo, double* numerator, std::int64_t*, double* beat,
                                         std::int64_t*, double*) {
        if (!position_.isKnown()) return false;
        if (tempo) *tempo = position_.tempo();
        if (numerator) *numerator = 4.0;
        if (beat) *beat = position_.beat();
        return true;
    });
    unit_->setTransportStateBlock([this](AUHostTransportStateFlags* flags, double* samplePosition, double*, double*) {
        if (!position_.isKnown()) return false;
        if (flags) *flags = position_.flags();
        if (samplePosition) *samplePosition = timestamp_.mSampleTime;
        return true;
    });
    if (const auto allocated = unit_->allocateRenderResources(); !allocated) {
        VLLog("Pixtorn LV2: render resources not allocated:", allocated.error().localizedDescription());
        unit_.reset();
        return false;
    }
    // The default sounds arrive on the main loop a moment after construction; the host's
    // first block finds them in place.
    waitForDeferredWork(Conductor::kSoundLoadDelaySeconds);
    takeTreeValuesAsSeen();
    reportTimer_ = Timer::scheduledTimer(kReportPeriodSeconds, true, [this](Timer&) { reportIgnoredEvents(); });
    return true;
}

PixtornLV2::~PixtornLV2() {
    control_->run([this] {
        if (reportTimer_) reportTimer_->invalidate();
        reportTimer_.reset();
        // A host that frees the plug-in before its editor: the window goes now, and the UI's
        // later cleanup frees only its shell.
        if (auto editor = editor_.lock()) editor->close();
        if (unit_) unit_->deallocateRenderResources();
        viewController_.reset();
        unit_.reset();
        // Work the unit left on the main loop finds it gone.
        RunLoop::main().runPending();
    });
}

std::shared_ptr<PixtornEditor> PixtornLV2::openEditor(std::uint32_t parent, LV2UI_Write_Function write,
                                                     LV2UI_Controller controller) {
    std::shared_ptr<PixtornEditor> editor;
    control_->run([&] {
        if (auto open = editor_.lock(); open && open->isOpen()) {
            VLLog("Pixtorn LV2: no second editor: this instance's editor is open");
            return;
        }
        editor = PixtornEditor::open(control_, viewController_, unit_->latestValues(), parent, write, controller);
        editor_ = editor;
    });
    return editor;
}

void PixtornLV2::takeTreeValuesAsSeen() {
    for (std::size_t i = 0; i < kHostParameterOrder.size(); ++i) {
        auto* parameter = unit_->parameterAtAddress(static_cast<AUParameterAddress>(rawValue(kHostParameterOrder[i])));
        lastSeen_[i] = parameter ? parameter->value() : defaultValue(kHostParameterOrder[i]);
    }
}

void PixtornLV2::waitForDeferredWork(double firstDelay) {
    bool done = false;
    RunLoop::main().performAfterDelay(this, "deferredWork", firstDelay + kOrderingMarginSeconds, [this, &done] {
        RunLoop::main().performAfterDelay(this, "deferredWork", kSettleSeconds + kOrderingMarginSeconds,
                                          [&done] { done = true; });
    });
    // The bound only ends a wait whose timers never fire.
    control_->runUntil([&done] { return done; }, 60.0);
    RunLoop::main().cancelPreviousPerformRequests(this, "deferredWork");
}

void PixtornLV2::reportIgnoredEvents() {
    if (const std::uint32_t refused = refusedPortValues_.load(std::memory_order_relaxed); refused != reportedRefused_) {
        VLLog("Error: refused", refused - reportedRefused_,
              "port values that are not finite numbers; the instrument keeps its values");
        reportedRefused_ = refused;
    }
    if (const std::uint32_t refused = refusedSounds_.load(std::memory_order_relaxed); refused != reportedSounds_) {
        const std::uint32_t last = refusedSound_.load(std::memory_order_relaxed);
        const std::string port = hostIdentifier(kHostParameterOrder[std::min<std::size_t>(last >> 16, kHostParameterCount - 1)]);
        std::string line = "Error: refused the sound number " + std::to_string(last & 0xFFFF) + " for " + port +
                           ": the sound table holds no such sound; the layer keeps its sound";
        if (refused - reportedSounds_ > 1) line += " (" + std::to_string(refused - reportedSounds_) + " such values)";
        VLLog(line);
        reportedSounds_ = refused;
    }
    const std::uint32_t count = ignoredEvents_.load(std::memory_order_relaxed);
    if (count == reportedIgnored_) return;
    const LV2_URID type = lastIgnoredType_.load(std::memory_order_relaxed);
    const char* uri = unmap_ && type ? unmap_->unmap(unmap_->handle, type) : nullptr;
    VLLog("Pixtorn LV2: ignored", count - reportedIgnored_, "events of unknown type",
          KestroStateCheck::escapedControlCharacters(uri ? uri : std::to_string(type)));
    reportedIgnored_ = count;
}

// --- Render ---------------------------------------------------------------------------------

void PixtornLV2::connectPort(std::uint32_t port, void* data) noexcept {
    if (port < kEventsPort) {
        controls_[port] = static_cast<const float*>(data);
        // Hosts mostly keep the control values in one array in port order; `run` then compares
        // them with the values last seen in one pass.
        const float* first = controls_[0];
        bool contiguous = first != nullptr;
        for (std::size_t i = 1; contiguous && i < controls_.size(); ++i) contiguous = controls_[i] == first + i;
        contiguousControls_ = contiguous ? first : nullptr;
    } else if (port == kEventsPort) events_ = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == kLeftPort) outputs_[0] = static_cast<float*>(data);
    else if (port == kRightPort) outputs_[1] = static_cast<float*>(data);
    else if (port == kLatencyPort) latency_ = static_cast<float*>(data);
}

std::size_t PixtornLV2::collectParameterEvents() noexcept {
    // After a restore the restored values stand: what the ports hold then counts as seen.
    // The plain read first spares the blocks that follow no restore a locked instruction.
    if (portsSeenAfterRestore_.load(std::memory_order_relaxed) &&
        portsSeenAfterRestore_.exchange(false, std::memory_order_acquire)) {
        for (std::size_t i = 0; i < controls_.size(); ++i)
            if (controls_[i]) lastSeen_[i] = *controls_[i];
        return 0;
    }
    // Most blocks change no port: the bits of the whole array match those last seen.
    if (contiguousControls_ && std::memcmp(contiguousControls_, lastSeen_.data(), sizeof(lastSeen_)) == 0) return 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const float* port = controls_[i];
        if (!port) continue;
        const float seen = *port;
        if (std::bit_cast<std::uint32_t>(seen) == std::bit_cast<std::uint32_t>(lastSeen_[i])) continue;
        lastSeen_[i] = seen;
        // Hosts' sliders and automation send fractions and values past the ends: the unit takes
        // the value as its state holds it, so a saved session restores to the same sound.
        const auto accepted = KestroStateCheck::acceptedValue(kHostParameterOrder[i], seen);
        if (!accepted) {
            refusedPortValues_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const float value = *accepted;
        const BaseParameter parameter = kHostParameterOrder[i];
        if ((parameter == BaseParameter::layer1Sound || parameter == BaseParameter::layer2Sound) &&
            !unit_->isSoundNumber(value)) {
            // No sound of that number: the layer keeps the sound in force, and so does its value.
            refusedSound_.store(static_cast<std::uint32_t>(i) << 16 | static_cast<std::uint32_t>(value),
                                std::memory_order_relaxed);
            refusedSounds_.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        // The unit holds this value already (the host echoes what the editor told it).
        if (std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(latestValues_->value(i))) continue;
        portsChanged_[count] = static_cast<std::uint8_t>(i);
        AUParameterEvent& event = eventStorage_[count++].parameter;
        event = AUParameterEvent{};
        event.eventType = AURenderEventType::Parameter;
        event.parameterAddress = static_cast<AUParameterAddress>(rawValue(kHostParameterOrder[i]));
        event.value = value;
    }
    return count;
}

std::optional<double> PixtornLV2::numberOf(const LV2_Atom* atom) const noexcept {
    if (!atom) return std::nullopt;
    if (atom->type == urids_.atomDouble) return reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
    if (atom->type == urids_.atomFloat) return reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
    if (atom->type == urids_.atomLong) return static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
    if (atom->type == urids_.atomInt) return reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
    return std::nullopt;
}

void PixtornLV2::takePosition(const LV2_Atom_Object* object) noexcept {
    const LV2_Atom *beat = nullptr, *bar = nullptr, *barBeat = nullptr, *beatsPerBar = nullptr, *tempo = nullptr,
                   *speed = nullptr;
    lv2_atom_object_get(object, urids_.timeBeat, &beat, urids_.timeBar, &bar, urids_.timeBarBeat, &barBeat,
                        urids_.timeBeatsPerBar, &beatsPerBar, urids_.timeBeatsPerMinute, &tempo, urids_.timeSpeed,
                        &speed, 0);
    position_.take(HostPosition::Report{numberOf(beat), numberOf(bar), numberOf(barBeat), numberOf(beatsPerBar),
                                        numberOf(tempo), numberOf(speed)});
}

// The atom format asks for 64-bit aligned buffers, but some hosts hand the sequence four bytes
// off (jalv 1.6 puts it behind three 32-bit fields of its own). Its events, with their 64-bit
// times and bodies, are then read from an aligned copy; the header itself needs only four.
const LV2_Atom_Sequence* PixtornLV2::alignedEvents() noexcept {
    if (!events_ || reinterpret_cast<std::uintptr_t>(events_) % alignof(LV2_Atom_Event) == 0) return events_;
    const std::size_t whole = sizeof(LV2_Atom) + events_->atom.size;
    const std::size_t copied = std::min(whole, kAlignedEventBytes);
    std::memcpy(alignedCopy_.data(), events_, copied);
    auto* copy = reinterpret_cast<LV2_Atom_Sequence*>(alignedCopy_.data());
    if (copied < whole) {
        // The copy ends after its last whole event.
        const std::size_t room = copied - sizeof(LV2_Atom);
        std::size_t kept = sizeof(LV2_Atom_Sequence_Body);
        while (kept + sizeof(LV2_Atom_Event) <= room) {
            const auto* event = reinterpret_cast<const LV2_Atom_Event*>(
                reinterpret_cast<const std::uint8_t*>(&copy->body) + kept);
            const std::size_t end = kept + sizeof(LV2_Atom_Event) + event->body.size;
            if (end > room) break;
            kept = std::min(room, kept + sizeof(LV2_Atom_Event) + lv2_atom_pad_size(event->body.size));
        }
        copy->atom.size = static_cast<std::uint32_t>(kept);
    }
    return copy;
}

void PixtornLV2::run(std::uint32_t frames) noexcept {
    platform::RenderThreadScope renderScope;
    // Hosts read the latency after any run, one of no frames too.
    if (latency_) *latency_ = latencyFrames_;
    const std::size_t parameterEvents = collectParameterEvents();
    const LV2_Atom_Sequence* events = alignedEvents();
    const LV2_Atom_Event* next = nullptr;
    if (events && events->atom.type != 0) next = lv2_atom_sequence_begin(&events->body);
    const auto atEnd = [events, &next] {
        return !next || lv2_atom_sequence_is_end(&events->body, events->atom.size, next);
    };
    // Events are stamped with frames of this block; a negative stamp counts as frame 0.
    const auto frameOf = [&next] { return next->time.frames < 0 ? 0u : static_cast<std::uint64_t>(next->time.frames); };
    std::uint32_t start = 0;
    do {
        // Every event acts at its own frame: the events due by this chunk's start go with it,
        // and the chunk ends where the next event falls (or after the most frames the unit
        // renders a call). The first chunk also carries the parameter changes.
        std::size_t count = start == 0 ? parameterEvents : 0;
        std::uint32_t end = start + std::min(frames - start, kChunkFrames);
        const auto take = [&] {
            const LV2_Atom& body = next->body;
            if (body.type == urids_.midiEvent) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(&body + 1);
                if (body.size >= 1 && body.size <= 3 && count < eventStorage_.size()) {
                    AUMIDIEvent& event = eventStorage_[count++].MIDI;
                    event = AUMIDIEvent{};
                    event.eventSampleTime = static_cast<AUEventSampleTime>(timestamp_.mSampleTime);
                    event.length = static_cast<std::uint16_t>(body.size);
                    std::memcpy(event.data, bytes, body.size);
                }
            } else if ((body.type == urids_.atomObject || body.type == urids_.atomBlank) &&
                       reinterpret_cast<const LV2_Atom_Object*>(&body)->body.otype == urids_.timePosition) {
                takePosition(reinterpret_cast<const LV2_Atom_Object*>(&body));
            } else {
                ignoredEvents_.fetch_add(1, std::memory_order_relaxed);
                lastIgnoredType_.store(body.type, std::memory_order_relaxed);
            }
            next = lv2_atom_sequence_next(next);
        };
        while (!atEnd() && frameOf() <= start) take();
        if (!atEnd() && frameOf() < end) end = static_cast<std::uint32_t>(frameOf());
        // Events stamped past the block act in its last chunk.
        if (end == frames)
            while (!atEnd()) take();
        const std::uint32_t chunk = end - start;
        for (std::size_t i = 0; i + 1 < count; ++i) eventStorage_[i].head.next = &eventStorage_[i + 1];
        if (count > 0) eventStorage_[count - 1].head.next = nullptr;

        // Only the connected outputs' entries are filled in: the rest of the list goes unread.
        AudioBufferList& buffers = buffers_;
        buffers.mNumberBuffers = 0;
        for (std::size_t channel = 0; channel < outputs_.size(); ++channel) {
            if (!outputs_[channel]) continue;
            AudioBuffer& buffer = buffers.mBuffers[buffers.mNumberBuffers++];
            buffer.mNumberChannels = 1;
            buffer.mData = outputs_[channel] + start;
            buffer.mDataByteSize = chunk * static_cast<std::uint32_t>(sizeof(float));
        }
        // A block of no frames still hands over its events.
        unit_->renderCycle(&timestamp_, chunk, &buffers, count > 0 ? &eventStorage_[0] : nullptr);
        // What the host's ports brought needs no telling back.
        if (start == 0)
            for (std::size_t i = 0; i < parameterEvents; ++i)
                latestValues_->acknowledge(portsChanged_[i], eventStorage_[i].parameter.value);
        position_.advance(chunk);
        timestamp_.mSampleTime += chunk;
        start = end;
    } while (start < frames);
}

// --- State ----------------------------------------------------------------------------------

LV2_State_Status PixtornLV2::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    std::string text;
    control_->run([&] {
        KestroEngineScope scope(unit_->engine());
        if (const auto state = unit_->fullState()) text = statetext::jsonText(*state);
    });
    if (text.empty()) return LV2_STATE_ERR_UNKNOWN;
    return store(handle, urids_.fullState, text.c_str(), text.size() + 1, urids_.atomString,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status PixtornLV2::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    if (const void* value = retrieve(handle, urids_.fullState, &size, &type, &flags)) {
        if (type != urids_.atomString) {
            VLLog(std::string(kRefused) + "its value is not text");
            return LV2_STATE_ERR_BAD_TYPE;
        }
        auto state = statetext::parse(std::string_view(static_cast<const char*>(value), size));
        if (!state) {
            VLLog(std::string(kRefused) + state.error());
            return LV2_STATE_ERR_UNKNOWN;
        }
        bool taken = false;
        control_->run([&] {
            {
                KestroEngineScope scope(unit_->engine());
                taken = unit_->restoreFullState(*state);
            }
            // A refused state leaves the host's port values to apply.
            if (!taken) return;
            portsSeenAfterRestore_ = true;
            waitForDeferredWork(Kestro_AudioUnit::kRestoreDelaySeconds);
        });
        return taken ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
    }
    if (const void* value = retrieve(handle, urids_.presetName, &size, &type, &flags)) {
        if (type != urids_.atomString || size == 0) {
            VLLog(std::string(kRefused) + "its preset name is not text");
            return LV2_STATE_ERR_BAD_TYPE;
        }
        std::string name(static_cast<const char*>(value), size);
        if (!name.empty() && name.back() == '\0') name.pop_back();
        control_->run([&] {
            const auto presets = unit_->factoryPresets();
            if (std::none_of(presets.begin(), presets.end(), [&](const auto& p) { return p.name == name; })) {
                VLLog(std::string(kRefused) + "no preset is named " + KestroStateCheck::escapedControlCharacters(name));
                return;
            }
            portsSeenAfterRestore_ = true;
            {
                KestroEngineScope scope(unit_->engine());
                unit_->setCurrentPreset(AUAudioUnitPreset{name, 0});
            }
            waitForDeferredWork(Conductor::kPresetApplyDelaySeconds);
        });
        return LV2_STATE_SUCCESS;
    }
    VLLog(std::string(kRefused) + "it holds neither a full state nor a preset name");
    return LV2_STATE_ERR_NO_PROPERTY;
}
