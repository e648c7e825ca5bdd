#pragma once

#include "platform/foundation/JSONWriter.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class InstrumentParameter;

// The MIDI controllers learned for one parameter, as the settings store them: the
// parameter's host identifier and its controller numbers in order. A plain value.
struct MIDICCDefinition {
    std::string identifier;
    std::vector<std::uint8_t> ccs;

    // {"identifier": text, "ccs": [0...255, ...]}.
    void write(platform::JSONWriter& writer) const;
    // The settings reader's form: none unless "identifier" is text and "ccs" an array of
    // whole numbers 0 to 255.
    static std::optional<MIDICCDefinition> fromJSONObject(const nlohmann::json& object);

    bool operator==(const MIDICCDefinition&) const = default;
};

// One definition per parameter, in the given order, with a copy of its controllers.
// Control thread.
std::vector<MIDICCDefinition> midiCCDefinitions(const std::vector<std::shared_ptr<InstrumentParameter>>& parameters);

// Gives each definition's controllers to the first parameter with its identifier (exact
// text); definitions that name no parameter are ignored and later ones win. Control thread.
void applyMIDICCDefinitions(const std::vector<MIDICCDefinition>& definitions,
                            const std::vector<std::shared_ptr<InstrumentParameter>>& parameters);

// `name` when `among` does not hold it; otherwise a base and a counter joined by a blank,
// counting up to the first name not in `among`. A name of two or more words whose last word
// is a whole number (optional sign, within 64 bits, below the largest one) counts on from that
// number with the other words as base; any other name is the base itself, counted from 1.
// Pure.
std::string uniqueName(const std::string& name, const std::vector<std::string>& among);
