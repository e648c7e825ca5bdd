#pragma once

#include "app/presets/ModwheelDestination.hpp"
#include "app/presets/ParameterValuePair.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class InstrumentParameter;

// One sound of the instrument: the host value of every parameter when it was stored, with a
// name and a few descriptive numbers. A plain value; presets are told apart by `uid`.
// Any thread except the render thread.
struct InstrumentPreset {
    std::string uid;
    std::string name;
    std::int64_t position = 0;
    std::string infoText;
    ModwheelDestination modWheelDestination = ModwheelDestination::layerMix;
    bool isUser = false;
    std::int64_t category = 0;
    std::int64_t bankNumber = 0;
    std::int64_t programChangeNumber = 0;
    std::optional<std::string> pathOnDisk;
    std::int64_t presetCategory = 0;
    std::string version;
    std::string originalUid;
    ParameterValuePairs parameterValues;
    double seqTempo = 120.0;

    // The default preset: a fresh uid (also `originalUid`), info text "Primara Pixtorn",
    // `layerMix`, tempo 120, the running build number, no pairs.
    explicit InstrumentPreset(std::string name);

    // The default preset with these fields and one pair per parameter, in the given order:
    // the parameter's host identifier and the current value of its host parameter. Control
    // thread.
    InstrumentPreset(std::string name, const std::vector<std::shared_ptr<InstrumentParameter>>& parameters,
                     std::string infoText, std::int64_t bankNumber, std::int64_t programChangeNumber,
                     ModwheelDestination modWheelDestination, double seqTempo, std::int64_t presetCategory);

    // The lenient reader: every field from the key of the JSON form when it holds the right
    // type, else its default (see the .cpp); the uid is fresh when `newUID` is true or no
    // text uid is given, `category` is 0 and `originalUid` the uid decided. Never fails.
    InstrumentPreset(const PropertyListDictionary& dictionary, bool newUID);

    // The JSON form: one object with every field (`pathOnDisk` only when present). A pair
    // value or tempo that JSON cannot hold is written as the parameter's default or 120,
    // with a logged line.
    std::string jsonText() const;

    // The strict reader of the JSON form: every key but "pathOnDisk" required with its type;
    // none, with a logged line, for anything else.
    static std::optional<InstrumentPreset> decodeJSON(std::string_view text);

    // The JSON form parsed back into a dictionary; none when that fails.
    std::optional<PropertyListDictionary> dictionaryRepresentation() const;

    // A copy with a fresh uid (also its `originalUid`) and `category` 0, as the dictionary
    // form gives it.
    InstrumentPreset copyWithNewUID() const;

private:
    InstrumentPreset() = default;
    friend struct PresetJSON;
};

// The build number of the running program: the main bundle's "CFBundleVersion" when it
// holds text, else "unknown version".
std::string runningBuildNumber();
