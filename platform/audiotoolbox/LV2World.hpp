#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

namespace platform {

// What a unit host needs to know of one port of an LV2 plug-in.
struct LV2PortInfo {
    enum class Kind { audioInput, audioOutput, controlInput, controlOutput, atomInput, atomOutput, other };
    std::uint32_t index = 0;
    Kind kind = Kind::other;
    std::string symbol;
    std::string name;
    float defaultValue = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool midiEvents = false; // an atom port that carries MIDI events
    bool optional = false;   // may stay unconnected
    // What a control port declares of its values.
    std::string unit;          // the unit's URI, such as ".../units#hz", or empty
    bool toggled = false;      // on (above 0) or off
    bool integer = false;      // whole numbers only
    bool enumeration = false;  // only the values of its scale points
    bool logarithmic = false;  // shown on a logarithmic scale
    bool sampleRate = false;   // range and default are fractions of the sample rate
    std::vector<std::pair<float, std::string>> scalePoints; // (value, label), by value
};

// One LV2 plug-in as the scan found it.
struct LV2PluginInfo {
    std::string uri;
    std::string name;
    std::string author;
    std::string className; // the plug-in class's label, such as "Instrument Plugin"
    bool instrumentClass = false;
    std::uint32_t audioInputs = 0;
    std::uint32_t audioOutputs = 0;
    bool midiInput = false;
    bool midiOutput = false;
    std::vector<LV2PortInfo> ports;
    std::vector<std::string> requiredFeatures;
    std::vector<std::string> optionalFeatures;
};

// The process-wide URI-to-number map that hosted LV2 plug-ins receive as their URID map
// and unmap features. Numbers start at 1 and never change for the life of the process.
// Any thread (a plug-in calls it while it is being instantiated).
class LV2URIDMap {
public:
    static LV2URIDMap& shared();

    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid);

    LV2_URID_Map* mapFeatureData() noexcept { return &map_; }
    LV2_URID_Unmap* unmapFeatureData() noexcept { return &unmap_; }

private:
    LV2URIDMap();

    std::mutex mutex_;
    std::vector<std::unique_ptr<std::string>> uris_; // urid n is uris_[n - 1]
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

// One scan of the machine's LV2 plug-ins (the standard locations, or the directories of
// `LV2_PATH` when it is set) in a lilv world. A scan is immutable once made; hosted units
// keep the scan they were made from alive, since their plug-in code belongs to its world.
// Any thread; the lilv world is used under the scan's lock.
class LV2World {
public:
    // A fresh scan. Control thread.
    static std::shared_ptr<LV2World> scan();
    ~LV2World();
    LV2World(const LV2World&) = delete;
    LV2World& operator=(const LV2World&) = delete;

    const std::vector<LV2PluginInfo>& plugins() const noexcept { return plugins_; }
    const LV2PluginInfo* plugin(const std::string& uri) const;

    // Instantiates the plug-in at the sample rate with the features; null on failure.
    // Control thread.
    LilvInstance* instantiate(const std::string& uri, double sampleRate, const LV2_Feature* const* features) const;

    // A state of the plug-in `uri` read from Turtle text (a saved state or a preset), or
    // the plug-in's default state when `turtle` is empty; null when there is none or the text
    // does not parse. The caller frees it with `lilv_state_free`. Control thread.
    LilvState* readState(const std::string& uri, const std::string& turtle) const;

    // The state of a running instance (its control values from `get_value`, and what the
    // plug-in saves itself) as Turtle text; empty when the plug-in is unknown. Control thread.
    std::string saveState(const std::string& uri, LilvInstance* instance, LilvGetPortValueFunc getValue,
                          void* userData, const LV2_Feature* const* features) const;

private:
    LV2World();
    void load();

    mutable std::mutex mutex_;
    LilvWorld* world_ = nullptr;
    std::vector<LV2PluginInfo> plugins_;
};

} // namespace platform
