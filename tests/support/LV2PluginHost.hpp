#pragma once

#include "platform/audiotoolbox/LV2World.hpp"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A small LV2 host over lilv for the plug-in's tests and benchmark: it loads the build
// tree's bundle, instantiates the plug-in, feeds its ports, MIDI and time:Position events,
// runs it inside the kit's render scope, and calls its state interface.
namespace testkit {

// The folder holding the build tree's "Pixtorn.lv2": "lv2" in $VELORA_BINARY_DIR, else in
// the working folder's build tree.
std::filesystem::path pixtornLV2Folder();

// The lilv world with the plug-in's bundle loaded.
class LV2World {
public:
    LV2World();
    ~LV2World();
    LV2World(const LV2World&) = delete;
    LV2World& operator=(const LV2World&) = delete;

    LilvWorld* world() const { return world_; }
    // The plug-in, or null when the bundle does not describe it.
    const LilvPlugin* plugin() const { return plugin_; }
    // The process's URID map, which every instance gets as its map and unmap features.
    platform::LV2URIDMap& urids() { return platform::LV2URIDMap::shared(); }
    const LV2_Feature* const* features() const { return features_.data(); }
    // The URIs of the plug-in's presets, in the order lilv lists them.
    std::vector<std::string> presetURIs() const;

private:
    LilvWorld* world_;
    const LilvPlugin* plugin_ = nullptr;
    LV2_Feature mapFeature_;
    LV2_Feature unmapFeature_;
    std::vector<const LV2_Feature*> features_;
};

// One instance with its port buffers.
class LV2Instance {
public:
    // One time:Position report; absent fields are left out of the object.
    struct Position {
        std::optional<double> beat, bar, barBeat, beatsPerBar, beatsPerMinute, speed;
    };
    // A MIDI message at a frame of the next block.
    struct MIDI {
        std::uint32_t frame = 0;
        std::vector<std::uint8_t> bytes;
    };
    // One state property as the plug-in stores it.
    struct Property {
        std::string type;
        std::string value;
        std::uint32_t flags = 0;
    };
    using State = std::map<std::string, Property>;

    static constexpr std::uint32_t kMaxFrames = 16384;

    // A new instance; `instance()` is null when lilv could not make it.
    LV2Instance(LV2World& world, double sampleRate = 48000.0);
    ~LV2Instance();
    LV2Instance(const LV2Instance&) = delete;
    LV2Instance& operator=(const LV2Instance&) = delete;

    LilvInstance* instance() const { return instance_; }
    platform::LV2URIDMap& urids() { return world_.urids(); }
    // The control inputs, in port order; the plug-in's come first, so their place here is
    // their port index.
    std::uint32_t controlPortCount() const { return static_cast<std::uint32_t>(controls_.size()); }
    float& control(std::uint32_t index) { return controls_.at(index); }
    // The control input with this symbol, or none.
    std::optional<std::uint32_t> portIndex(const std::string& symbol) const;
    // What the plug-in last wrote to the control output with this symbol (not a number until
    // it writes one), or none when it has no such output.
    std::optional<float> controlOutput(const std::string& symbol) const;

    // Queues events for the next block (positions act in the order queued, before MIDI at
    // later frames).
    void queueMIDI(std::uint32_t frame, std::vector<std::uint8_t> bytes);
    void queuePosition(std::uint32_t frame, const Position& position);
    void queueAtom(std::uint32_t frame, LV2_URID type, std::span<const std::uint8_t> body);
    // Hands the plug-in its event sequence `bytes` past the buffer's start from now on, as a
    // host does that aligns it less than the atom format asks; the queue starts empty.
    void offsetEvents(std::size_t bytes);

    // Runs one block of `frames` (up to `kMaxFrames`) in the render scope; the queued events
    // go with it. Returns the left and right outputs.
    void run(std::uint32_t frames);
    std::span<const float> left(std::uint32_t frames) const { return {left_.data(), frames}; }
    std::span<const float> right(std::uint32_t frames) const { return {right_.data(), frames}; }

    // The state interface called directly.
    std::optional<State> save();
    // The status the plug-in answers.
    int restore(const State& state);

    // A state of lilv's own, made from the instance and its ports.
    LilvState* lilvState();
    // Restores a lilv state: the plug-in's properties, then the port values.
    void restoreLilvState(const LilvState* state);

private:
    void resetSequence();

    LV2World& world_;
    LilvInstance* instance_ = nullptr;
    std::vector<float> controls_;
    std::vector<std::string> symbols_;
    std::vector<float> outputs_;
    std::vector<std::string> outputSymbols_;
    std::vector<float> left_, right_;
    std::vector<std::uint8_t> sequence_;
    std::size_t sequenceOffset_ = 0;
    LV2_Atom_Forge forge_;
    LV2_Atom_Forge_Frame sequenceFrame_;
    std::uint32_t eventsPort_ = 0, leftPort_ = 0, rightPort_ = 0;
};

} // namespace testkit
