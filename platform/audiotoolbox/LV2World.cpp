/*
 * Reads what lilv finds of the installed LV2 plug-ins into plain records, then uses the same lilv
 * world to instantiate a plug-in by URI and to read or write its state as text. `scan` fills the
 * records before it hands the world out, so later lookups read a list that no longer changes.
 * Loading, instantiating and the state calls hold the world's mutex. The URID map is separate, one
 * for the process with a mutex of its own, so a plug-in can map URIDs while `instantiate` holds
 * the world's lock.
 */
#include "platform/audiotoolbox/LV2World.hpp"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

LV2_URID mapURI(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<LV2URIDMap*>(handle)->map(uri); }

const char* unmapURID(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<LV2URIDMap*>(handle)->unmap(urid);
}

// A node the world owns for the life of one scan step.
struct OwnedNode {
    LilvNode* node = nullptr;
    OwnedNode(LilvNode* n) : node(n) {} // NOLINT: takes ownership
    // The node may be null, as for a plug-in that declares no author.
    ~OwnedNode() {
        if (node) lilv_node_free(node);
    }
    // A copy would free the same node twice.
    OwnedNode(const OwnedNode&) = delete;
    OwnedNode& operator=(const OwnedNode&) = delete;
    // Lets the wrapper go straight into lilv calls and `text`. The pointer is only borrowed and
    // ends with the wrapper.
    operator const LilvNode*() const noexcept { return node; } // NOLINT
};

// Copies the characters, so the result outlives the node. A null node gives an empty string.
std::string text(const LilvNode* node) {
    if (!node) return {};
    const char* value = lilv_node_as_string(node);
    return value ? value : "";
}

// Takes only finite int or float nodes, so a missing bound, a text value or an infinity becomes
// the fallback and never enters a port's range.
float number(const LilvNode* node, float fallback) {
    if (!node || !(lilv_node_is_float(node) || lilv_node_is_int(node))) return fallback;
    const float value = lilv_node_as_float(node);
    return std::isfinite(value) ? value : fallback;
}

} // namespace

LV2URIDMap& LV2URIDMap::shared() {
    // Built once, on first use, and never moved: the feature structs hold its address as their
    // handle.
    static LV2URIDMap instance;
    return instance;
}

LV2URIDMap::LV2URIDMap() {
    map_.handle = this;
    map_.map = &mapURI;
    unmap_.handle = this;
    unmap_.unmap = &unmapURID;
}

LV2_URID LV2URIDMap::map(const char* uri) {
    // 0 is never given to a URI, so it can stand for "none" here and in `unmap`.
    if (!uri) return 0;
    std::lock_guard lock(mutex_);
    // Search and append share one lock, so two threads mapping the same new URI get the same
    // number. The first URI gets 1, the next 2, and asking for the first again gives 1.
    for (std::size_t i = 0; i < uris_.size(); ++i)
        if (*uris_[i] == uri) return static_cast<LV2_URID>(i + 1);
    // Each string has its own allocation, so the pointer `unmap` returned stays valid when the
    // vector grows.
    uris_.push_back(std::make_unique<std::string>(uri));
    return static_cast<LV2_URID>(uris_.size());
}

const char* LV2URIDMap::unmap(LV2_URID urid) {
    std::lock_guard lock(mutex_);
    if (urid == 0 || urid > uris_.size()) return nullptr;
    return uris_[urid - 1]->c_str();
}

std::shared_ptr<LV2World> LV2World::scan() {
    // The constructor is private, which `make_shared` could not reach.
    std::shared_ptr<LV2World> world(new LV2World());
    world->load();
    return world;
}

LV2World::LV2World() : world_(lilv_world_new()) {}

LV2World::~LV2World() {
    if (world_) lilv_world_free(world_);
}

void LV2World::load() {
    std::lock_guard lock(mutex_);
    lilv_world_load_all(world_);
    // These nodes serve as query keys for all ports and are freed when `load` returns, while the
    // world still exists.
    OwnedNode audioPort = lilv_new_uri(world_, LV2_CORE__AudioPort);
    OwnedNode controlPort = lilv_new_uri(world_, LV2_CORE__ControlPort);
    OwnedNode inputPort = lilv_new_uri(world_, LV2_CORE__InputPort);
    OwnedNode outputPort = lilv_new_uri(world_, LV2_CORE__OutputPort);
    OwnedNode atomPort = lilv_new_uri(world_, LV2_ATOM__AtomPort);
    OwnedNode midiEvent = lilv_new_uri(world_, LV2_MIDI__MidiEvent);
    OwnedNode optional = lilv_new_uri(world_, LV2_CORE__connectionOptional);
    OwnedNode toggled = lilv_new_uri(world_, LV2_CORE__toggled);
    OwnedNode integer = lilv_new_uri(world_, LV2_CORE__integer);
    OwnedNode enumeration = lilv_new_uri(world_, LV2_CORE__enumeration);
    OwnedNode sampleRate = lilv_new_uri(world_, LV2_CORE__sampleRate);
    OwnedNode logarithmic = lilv_new_uri(world_, LV2_PORT_PROPS__logarithmic);
    OwnedNode unit = lilv_new_uri(world_, LV2_UNITS__unit);

    const LilvPlugins* all = lilv_world_get_all_plugins(world_);
    LILV_FOREACH (plugins, it, all) {
        const LilvPlugin* plugin = lilv_plugins_get(all, it);
        LV2PluginInfo info;
        // lilv keeps the URI node, so it is not freed here, whereas the name and author nodes
        // below belong to the caller.
        info.uri = text(lilv_plugin_get_uri(plugin));
        OwnedNode name = lilv_plugin_get_name(plugin);
        info.name = text(name);
        OwnedNode author = lilv_plugin_get_author_name(plugin);
        info.author = text(author);
        if (const LilvPluginClass* cls = lilv_plugin_get_class(plugin)) {
            info.className = text(lilv_plugin_class_get_label(cls));
            // Compares the class URI itself, so a class derived from the instrument class does not
            // set the flag.
            info.instrumentClass = text(lilv_plugin_class_get_uri(cls)) == LV2_CORE__InstrumentPlugin;
        }
        const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
        // Each port is recorded, even one of kind `other`, so a port's position in `info.ports`
        // equals its LV2 index.
        for (std::uint32_t p = 0; p < count; ++p) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            LV2PortInfo portInfo;
            portInfo.index = p;
            portInfo.symbol = text(lilv_port_get_symbol(plugin, port));
            OwnedNode portName = lilv_port_get_name(plugin, port);
            portInfo.name = text(portName);
            portInfo.optional = lilv_port_has_property(plugin, port, optional);
            // An audio or control port that is not an input is taken as an output. An atom port
            // must declare one of the two, or it stays `other`.
            const bool in = lilv_port_is_a(plugin, port, inputPort);
            const bool out = lilv_port_is_a(plugin, port, outputPort);
            if (lilv_port_is_a(plugin, port, audioPort)) {
                portInfo.kind = in ? LV2PortInfo::Kind::audioInput : LV2PortInfo::Kind::audioOutput;
                (in ? info.audioInputs : info.audioOutputs) += 1;
            } else if (lilv_port_is_a(plugin, port, controlPort)) {
                portInfo.kind = in ? LV2PortInfo::Kind::controlInput : LV2PortInfo::Kind::controlOutput;
                // lilv leaves a node null when the port does not declare that value, and the
                // caller frees the rest. A port declaring only a minimum of 20 and a maximum of
                // 2000 gets 20 as its default; one declaring nothing gets 0 to 1 and default 0.
                LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
                lilv_port_get_range(plugin, port, &def, &min, &max);
                portInfo.minimum = number(min, 0.0f);
                portInfo.maximum = number(max, 1.0f);
                portInfo.defaultValue = number(def, portInfo.minimum);
                for (LilvNode* n : {def, min, max})
                    if (n) lilv_node_free(n);
                portInfo.toggled = lilv_port_has_property(plugin, port, toggled);
                portInfo.integer = lilv_port_has_property(plugin, port, integer);
                portInfo.enumeration = lilv_port_has_property(plugin, port, enumeration);
                portInfo.sampleRate = lilv_port_has_property(plugin, port, sampleRate);
                portInfo.logarithmic = lilv_port_has_property(plugin, port, logarithmic);
                if (LilvNodes* units = lilv_port_get_value(plugin, port, unit)) {
                    // The first unit is copied out before its collection is freed, since the node
                    // belongs to the collection.
                    if (lilv_nodes_size(units) > 0) portInfo.unit = text(lilv_nodes_get_first(units));
                    lilv_nodes_free(units);
                }
                if (LilvScalePoints* points = lilv_port_get_scale_points(plugin, port)) {
                    LILV_FOREACH (scale_points, sp, points) {
                        const LilvScalePoint* point = lilv_scale_points_get(points, sp);
                        const LilvNode* value = lilv_scale_point_get_value(point);
                        // A point whose value is no number has no place on the control's scale and
                        // is left out.
                        if (!value || !(lilv_node_is_float(value) || lilv_node_is_int(value))) continue;
                        portInfo.scalePoints.emplace_back(lilv_node_as_float(value),
                                                          text(lilv_scale_point_get_label(point)));
                    }
                    lilv_scale_points_free(points);
                    // Puts the points in the order of value that the record promises; points of
                    // equal value keep the order they were read in.
                    std::stable_sort(portInfo.scalePoints.begin(), portInfo.scalePoints.end(),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
                }
            } else if (lilv_port_is_a(plugin, port, atomPort) && (in || out)) {
                portInfo.kind = in ? LV2PortInfo::Kind::atomInput : LV2PortInfo::Kind::atomOutput;
                portInfo.midiEvents = lilv_port_supports_event(plugin, port, midiEvent);
                if (portInfo.midiEvents) (in ? info.midiInput : info.midiOutput) = true;
            }
            info.ports.push_back(std::move(portInfo));
        }
        if (LilvNodes* features = lilv_plugin_get_required_features(plugin)) {
            LILV_FOREACH (nodes, f, features) info.requiredFeatures.push_back(text(lilv_nodes_get(features, f)));
            lilv_nodes_free(features);
        }
        if (LilvNodes* features = lilv_plugin_get_optional_features(plugin)) {
            LILV_FOREACH (nodes, f, features) info.optionalFeatures.push_back(text(lilv_nodes_get(features, f)));
            lilv_nodes_free(features);
        }
        plugins_.push_back(std::move(info));
    }
}

// Needs no lock because the list is filled before `scan` returns. The pointer lives as long as
// this world.
const LV2PluginInfo* LV2World::plugin(const std::string& uri) const {
    for (const auto& info : plugins_)
        if (info.uri == uri) return &info;
    return nullptr;
}

LilvInstance* LV2World::instantiate(const std::string& uri, double sampleRate,
                                    const LV2_Feature* const* features) const {
    // Held while the plug-in's own instantiate code runs. The mutex is not recursive, so a feature
    // callback must not call back into this world on the same thread.
    std::lock_guard lock(mutex_);
    LilvNode* node = lilv_new_uri(world_, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    // The node was only the lookup key. The instance returned below belongs to the caller.
    lilv_node_free(node);
    return plugin ? lilv_plugin_instantiate(plugin, sampleRate, features) : nullptr;
}

LilvState* LV2World::readState(const std::string& uri, const std::string& turtle) const {
    std::lock_guard lock(mutex_);
    // Property keys in the state become numbers of the process-wide map, the same numbers the
    // instances see.
    LV2_URID_Map* map = LV2URIDMap::shared().mapFeatureData();
    LilvState* state = nullptr;
    // Empty text selects the state the plug-in's own data holds under its URI; other text is
    // parsed on its own and must name this plug-in.
    if (turtle.empty()) {
        OwnedNode node = lilv_new_uri(world_, uri.c_str());
        state = lilv_state_new_from_world(world_, map, node);
    } else {
        state = lilv_state_new_from_string(world_, map, turtle.c_str());
    }
    // A state of another plug-in is no state of this one.
    if (state && !turtle.empty() && text(lilv_state_get_plugin_uri(state)) != uri) {
        lilv_state_free(state);
        return nullptr;
    }
    return state;
}

// Gathers the port values through `getValue` and the plug-in's own data through its save
// interface, then writes both as text. An empty result means failure and must not go to
// `readState` as a saved state, where empty text asks for the default.
std::string LV2World::saveState(const std::string& uri, LilvInstance* instance, LilvGetPortValueFunc getValue,
                                void* userData, const LV2_Feature* const* features) const {
    std::lock_guard lock(mutex_);
    OwnedNode node = lilv_new_uri(world_, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    if (!plugin || !instance) return {};
    auto& urids = LV2URIDMap::shared();
    LilvState* state = lilv_state_new_from_instance(plugin, instance, urids.mapFeatureData(), nullptr, nullptr,
                                                    nullptr, nullptr, getValue, userData, 0, features);
    if (!state) return {};
    // lilv wants a URI to write the state under. The text it returns is lilv's allocation, so it
    // is copied and then given to `lilv_free`.
    char* written = lilv_state_to_string(world_, urids.mapFeatureData(), urids.unmapFeatureData(), state,
                                         "urn:velora:state", nullptr);
    std::string result = written ? written : "";
    if (written) lilv_free(written);
    lilv_state_free(state);
    return result;
}

} // namespace platform
