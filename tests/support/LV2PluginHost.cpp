/*
 * Loads one LV2 bundle through lilv and runs its plug-in inside the test process. The world
 * provides the plug-in and the URID features; an instance sorts the ports by class, gives them
 * buffers it owns, and activates the plug-in. Between cycles an atom sequence stays open for
 * queued events; a run closes it, renders, and opens an empty one. State travels either as a map
 * keyed by URI through the plug-in's own state interface, or as a lilv state that also carries the
 * control values.
 */
#include "support/LV2PluginHost.hpp"

#include "extension/LV2/LV2Identity.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace testkit {

namespace fs = std::filesystem;

namespace {

// 131072 bytes for the events of one cycle; the forge refuses writes that no longer fit.
constexpr std::size_t kSequenceBytes = 1 << 17;

} // namespace

fs::path pixtornLV2Folder() {
    // A variable that is set but empty counts as unset, so the working directory is used.
    if (const char* binary = std::getenv("VELORA_BINARY_DIR"); binary && *binary) return fs::path(binary) / "lv2";
    return fs::current_path() / "lv2";
}

// --- LV2World -----------------------------------------------------------------------------

LV2World::LV2World() : world_(lilv_world_new()) {
    mapFeature_ = {LV2_URID__map, urids().mapFeatureData()};
    unmapFeature_ = {LV2_URID__unmap, urids().unmapFeatureData()};
    // The list points at members of this object and ends with the null LV2 expects, so the world
    // must stay at one address while the list is in use.
    features_ = {&mapFeature_, &unmapFeature_, nullptr};
    // A bundle URI must end in a slash, because relative URIs in the bundle's data are resolved
    // against it.
    const std::string bundle = (pixtornLV2Folder() / lv2identity::kBundleName).string() + "/";
    LilvNode* bundleURI = lilv_new_file_uri(world_, nullptr, bundle.c_str());
    // Just this bundle is loaded, so plug-ins installed on the machine do not take part.
    lilv_world_load_bundle(world_, bundleURI);
    lilv_node_free(bundleURI);
    LilvNode* uri = lilv_new_uri(world_, lv2identity::kPluginURI);
    // Null when the bundle did not provide the plug-in, which later code tests for. The world owns
    // the plug-in, so it is not freed here.
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
}

LV2World::~LV2World() { lilv_world_free(world_); }

std::vector<std::string> LV2World::presetURIs() const {
    std::vector<std::string> uris;
    if (!plugin_) return uris;
    LilvNode* presetClass = lilv_new_uri(world_, LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(plugin_, presetClass);
    LILV_FOREACH (nodes, i, presets) uris.emplace_back(lilv_node_as_uri(lilv_nodes_get(presets, i)));
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
    return uris;
}

// --- LV2Instance --------------------------------------------------------------------------

LV2Instance::LV2Instance(LV2World& world, double sampleRate)
    : world_(world), left_(kMaxFrames), right_(kMaxFrames), sequence_(kSequenceBytes) {
    const LilvPlugin* plugin = world.plugin();
    if (!plugin) return;
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(ports, 0.0f);
    // lilv fills in NaN for a port that states no default, replacing the zeros.
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    LilvNode* controlClass = lilv_new_uri(world.world(), LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri(world.world(), LV2_CORE__InputPort);
    LilvNode* atomClass = lilv_new_uri(world.world(), LV2_ATOM__AtomPort);
    std::vector<std::uint32_t> controlPorts, outputPorts;
    for (std::uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        // The order of these tests matters: control ports that are inputs are taken first, so the
        // next branch can treat the remaining control ports as outputs. Ports that are neither
        // control nor atom are told apart by symbol.
        if (lilv_port_is_a(plugin, port, controlClass) && lilv_port_is_a(plugin, port, inputClass)) {
            controls_.push_back(defaults[i]);
            symbols_.push_back(symbol);
            controlPorts.push_back(i);
        } else if (lilv_port_is_a(plugin, port, controlClass)) {
            // An output starts at a value no plug-in reports, so a port it never writes shows.
            outputs_.push_back(std::nanf(""));
            outputSymbols_.push_back(symbol);
            outputPorts.push_back(i);
        } else if (lilv_port_is_a(plugin, port, atomClass)) eventsPort_ = i;
        else if (symbol == lv2identity::kLeftOutputSymbol) leftPort_ = i;
        else if (symbol == lv2identity::kRightOutputSymbol) rightPort_ = i;
    }
    lilv_node_free(atomClass);
    lilv_node_free(inputClass);
    lilv_node_free(controlClass);
    instance_ = lilv_plugin_instantiate(plugin, sampleRate, world.features());
    if (!instance_) return;
    // The plug-in keeps these addresses, so ports are connected only after the loop has finished
    // growing the vectors; growing them later would leave the plug-in with dangling pointers.
    for (std::uint32_t i = 0; i < controls_.size(); ++i) lilv_instance_connect_port(instance_, controlPorts[i], &controls_[i]);
    for (std::uint32_t i = 0; i < outputs_.size(); ++i) lilv_instance_connect_port(instance_, outputPorts[i], &outputs_[i]);
    lilv_instance_connect_port(instance_, eventsPort_, sequence_.data());
    lilv_instance_connect_port(instance_, leftPort_, left_.data());
    lilv_instance_connect_port(instance_, rightPort_, right_.data());
    lv2_atom_forge_init(&forge_, world.urids().mapFeatureData());
    // Needs the forge set up just before, and gives the events port a valid empty sequence ahead
    // of the first run.
    resetSequence();
    lilv_instance_activate(instance_);
}

LV2Instance::~LV2Instance() {
    if (!instance_) return;
    // LV2 requires an activated instance to be deactivated before it is cleaned up.
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
}

std::optional<std::uint32_t> LV2Instance::portIndex(const std::string& symbol) const {
    // The result counts control inputs alone, in port order; it equals the plug-in's own port
    // number only while no other port comes before them.
    for (std::uint32_t i = 0; i < symbols_.size(); ++i)
        if (symbols_[i] == symbol) return i;
    return std::nullopt;
}

std::optional<float> LV2Instance::controlOutput(const std::string& symbol) const {
    // NaN means the port exists but the plug-in has not written it; an empty result means there is
    // no control output with this symbol.
    for (std::size_t i = 0; i < outputSymbols_.size(); ++i)
        if (outputSymbols_[i] == symbol) return outputs_[i];
    return std::nullopt;
}

void LV2Instance::resetSequence() {
    lv2_atom_forge_set_buffer(&forge_, sequence_.data() + sequenceOffset_, sequence_.size() - sequenceOffset_);
    // Unit 0 makes the time stamps frames. The sequence stays open, so the forge adds each event
    // to its size until `run` closes it.
    lv2_atom_forge_sequence_head(&forge_, &sequenceFrame_, 0);
}

// Moves the event buffer `bytes` into the storage, connecting the port to the same address the
// forge writes to. Events already queued are dropped. `bytes` must not exceed the storage size, or
// the remaining size would wrap around.
void LV2Instance::offsetEvents(std::size_t bytes) {
    sequenceOffset_ = bytes;
    lilv_instance_connect_port(instance_, eventsPort_, sequence_.data() + bytes);
    resetSequence();
}

void LV2Instance::queueMIDI(std::uint32_t frame, std::vector<std::uint8_t> bytes) {
    queueAtom(frame, world_.urids().map(LV2_MIDI__MidiEvent), bytes);
}

// Events land in the sequence in call order, so callers queue them by rising frame. The final
// write pads to 8 bytes: a 3-byte MIDI message takes 8 for the time, 8 for the atom header, 3 for
// the body and 5 of padding, 24 in all.
void LV2Instance::queueAtom(std::uint32_t frame, LV2_URID type, std::span<const std::uint8_t> body) {
    lv2_atom_forge_frame_time(&forge_, frame);
    lv2_atom_forge_atom(&forge_, static_cast<std::uint32_t>(body.size()), type);
    lv2_atom_forge_write(&forge_, body.data(), static_cast<std::uint32_t>(body.size()));
}

void LV2Instance::queuePosition(std::uint32_t frame, const Position& position) {
    platform::LV2URIDMap& urids = world_.urids();
    lv2_atom_forge_frame_time(&forge_, frame);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge_, &object, 0, urids.map(LV2_TIME__Position));
    const std::pair<const char*, const std::optional<double>*> doubles[] = {
        {LV2_TIME__beat, &position.beat}, {LV2_TIME__beatsPerMinute, &position.beatsPerMinute},
        {LV2_TIME__speed, &position.speed}};
    for (const auto& [key, value] : doubles) {
        // A field without a value is left out of the object rather than sent as zero, so a test
        // can send a partial position. The groups differ in atom type: double here, long for the
        // bar, float for the last two.
        if (!*value) continue;
        lv2_atom_forge_key(&forge_, urids.map(key));
        lv2_atom_forge_double(&forge_, **value);
    }
    if (position.bar) {
        lv2_atom_forge_key(&forge_, urids.map(LV2_TIME__bar));
        lv2_atom_forge_long(&forge_, static_cast<std::int64_t>(*position.bar));
    }
    const std::pair<const char*, const std::optional<double>*> floats[] = {
        {LV2_TIME__barBeat, &position.barBeat}, {LV2_TIME__beatsPerBar, &position.beatsPerBar}};
    for (const auto& [key, value] : floats) {
        if (!*value) continue;
        lv2_atom_forge_key(&forge_, urids.map(key));
        lv2_atom_forge_float(&forge_, static_cast<float>(**value));
    }
    // Closes the object so that the next event becomes its sibling in the sequence and not part of
    // it.
    lv2_atom_forge_pop(&forge_, &object);
}

void LV2Instance::run(std::uint32_t frames) {
    // Closing the sequence ends the cycle's events. `frames` must not exceed `kMaxFrames`, the
    // length of the output buffers.
    lv2_atom_forge_pop(&forge_, &sequenceFrame_);
    {
        // The scope covers the plug-in's run alone, leaving the forge work before and after it
        // outside.
        platform::RenderThreadScope scope;
        lilv_instance_run(instance_, frames);
    }
    // Starting over means each queued event is heard in one cycle only.
    resetSequence();
}

namespace {

struct SavedProperties {
    platform::LV2URIDMap* urids;
    LV2Instance::State state;
};

LV2_State_Status storeProperty(LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                               std::uint32_t type, std::uint32_t flags) {
    auto* saved = static_cast<SavedProperties*>(handle);
    const char* keyURI = saved->urids->unmap(key);
    const char* typeURI = saved->urids->unmap(type);
    // Key and type are kept as URIs instead of numeric ids, so the state does not depend on one
    // URID map. The value is copied with its explicit size, so null bytes survive, and a key
    // stored twice keeps the later value.
    saved->state[keyURI ? keyURI : ""] =
        LV2Instance::Property{typeURI ? typeURI : "", std::string(static_cast<const char*>(value), size), flags};
    return LV2_STATE_SUCCESS;
}

struct RestoredProperties {
    platform::LV2URIDMap* urids;
    const LV2Instance::State* state;
};

const void* retrieveProperty(LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                             std::uint32_t* flags) {
    auto* restored = static_cast<RestoredProperties*>(handle);
    const char* keyURI = restored->urids->unmap(key);
    const auto found = keyURI ? restored->state->find(keyURI) : restored->state->end();
    // A null result tells the plug-in that the property is absent; the size, type and flags are
    // then left untouched.
    if (found == restored->state->end()) return nullptr;
    *size = found->second.value.size();
    *type = restored->urids->map(found->second.type.c_str());
    *flags = found->second.flags;
    // The pointer leads into the caller's state map, which stays unchanged while the restore call
    // runs.
    return found->second.value.data();
}

const LV2_State_Interface* stateInterface(LilvInstance* instance) {
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
}

// Called by lilv for port values while it builds a state. It returns the address of the live
// control, and null for a symbol that is not a control input.
const void* portValue(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type) {
    auto* self = static_cast<LV2Instance*>(user);
    const auto index = self->portIndex(symbol);
    if (!index) return nullptr;
    *size = sizeof(float);
    *type = self->urids().map(LV2_ATOM__Float);
    return &self->control(*index);
}

void setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t) {
    auto* self = static_cast<LV2Instance*>(user);
    const auto index = self->portIndex(symbol);
    // Unknown symbols and values that are not the size of a float are ignored, leaving the
    // controls as they were.
    if (!index || size != sizeof(float)) return;
    std::memcpy(&self->control(*index), value, sizeof(float));
}

} // namespace

std::optional<LV2Instance::State> LV2Instance::save() {
    const auto* state = stateInterface(instance_);
    // Empty both when the plug-in has no state interface and when its save reports an error.
    if (!state) return std::nullopt;
    SavedProperties saved{&world_.urids(), {}};
    if (state->save(lilv_instance_get_handle(instance_), storeProperty, &saved, LV2_STATE_IS_POD, nullptr) !=
        LV2_STATE_SUCCESS)
        return std::nullopt;
    return saved.state;
}

int LV2Instance::restore(const State& state) {
    const auto* interface = stateInterface(instance_);
    // -1 means there is no state interface; other results are the plug-in's own status, where 0 is
    // success.
    if (!interface) return -1;
    RestoredProperties restored{&world_.urids(), &state};
    return interface->restore(lilv_instance_get_handle(instance_), retrieveProperty, &restored, LV2_STATE_IS_POD,
                              nullptr);
}

// The caller owns the result and frees it with `lilv_state_free`. Unlike `save`, it includes the
// control inputs, read through `portValue`.
LilvState* LV2Instance::lilvState() {
    return lilv_state_new_from_instance(world_.plugin(), instance_, world_.urids().mapFeatureData(), nullptr, nullptr,
                                        nullptr, nullptr, portValue, this, LV2_STATE_IS_POD, nullptr);
}

void LV2Instance::restoreLilvState(const LilvState* state) {
    // Control values are written to the connected buffers, so the plug-in sees them at its next
    // run; properties go to its state interface during this call.
    lilv_state_restore(state, instance_, setPortValue, this, LV2_STATE_IS_POD, nullptr);
}

} // namespace testkit
