#pragma once

#include "app/Audio/BaseParameter.hpp"
#include "app/presets/InstrumentPreset.hpp"

#include <expected>
#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

// The Turtle texts of the plug-in's LV2 bundle, made from the host parameter order, the
// parameter catalogue and the factory presets. Pure; any thread.
namespace lv2bundle {

// One control port: the host parameter at a tree position, with the range and default the
// host's parameter tree gives it.
struct ControlPort {
    BaseParameter parameter;
    std::string symbol;
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool isInteger = false;
    // The only values the port takes, each with its label (the sounds of a sound selector).
    std::vector<std::pair<float, std::string>> scalePoints;
};

// One sound of the sound table: its number and name.
struct Sound {
    std::int64_t number = 0;
    std::string name;
};

// The control ports in tree order, the sound selectors offering `sounds`; an error when a
// symbol is not a valid port symbol.
std::expected<std::vector<ControlPort>, std::string> controlPorts(const std::vector<Sound>& sounds = {});

// The value a preset gives the port: its stored value, else the parameter's default, kept
// within the port's range; a value that is not finite counts as missing.
float presetPortValue(const InstrumentPreset& preset, const ControlPort& port);

// `text` as a Turtle string literal, quotes included, with quotes, backslashes and control
// characters escaped.
std::string turtleString(std::string_view text);

// The URI of a factory preset: the prefix and its uid when that is plain letters, digits and
// dashes, else its position in the list.
std::string presetURI(const InstrumentPreset& preset, std::size_t index);

// "manifest.ttl": the plug-in and every preset, each pointing at the plug-in's file.
std::string manifestText(const std::vector<InstrumentPreset>& presets);

// The plug-in's file: the plug-in with its ports, then each preset with its port values and
// the state property naming it.
std::string pluginText(const std::vector<ControlPort>& ports, const std::vector<InstrumentPreset>& presets);

} // namespace lv2bundle
