/*
 * Stores learned MIDI controllers by parameter identifier and gives them back, and finds names
 * that are not yet taken. midiCCDefinitions copies the controllers out of the live parameters,
 * write and fromJSONObject carry each definition through JSON, and applyMIDICCDefinitions assigns
 * them to the parameters again. uniqueName stands apart from that path and works on text alone.
 */
#include "app/presets/MIDICCDefinition.hpp"

#include "app/presets/InstrumentParameter.hpp"
#include "platform/foundation/DecimalText.hpp"
#include "platform/foundation/JSONValues.hpp"

#include <algorithm>
#include <limits>
#include <sstream>

void MIDICCDefinition::write(platform::JSONWriter& writer) const {
    writer.beginObject();
    writer.textMember("identifier", identifier);
    writer.key("ccs");
    writer.beginArray();
    for (const auto cc : ccs) writer.integer(cc);
    writer.endArray();
    writer.endObject();
}

std::optional<MIDICCDefinition> MIDICCDefinition::fromJSONObject(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto identifier = object.find("identifier");
    const auto ccs = object.find("ccs");
    if (identifier == object.end() || !identifier->is_string() || ccs == object.end() || !ccs->is_array())
        return std::nullopt;
    MIDICCDefinition definition{identifier->get<std::string>(), {}};
    for (const auto& cc : *ccs) {
        const auto number = platform::wholeNumber(cc);
        // One bad entry refuses the whole definition; the check precedes the narrowing, which
        // would turn 256 into 0.
        if (!number || *number < 0 || *number > 255) return std::nullopt;
        definition.ccs.push_back(static_cast<std::uint8_t>(*number));
    }
    return definition;
}

std::vector<MIDICCDefinition> midiCCDefinitions(const std::vector<std::shared_ptr<InstrumentParameter>>& parameters) {
    std::vector<MIDICCDefinition> definitions;
    definitions.reserve(parameters.size());
    for (const auto& parameter : parameters)
        definitions.push_back({parameter->identifier(), parameter->midiControllers.values()});
    return definitions;
}

void applyMIDICCDefinitions(const std::vector<MIDICCDefinition>& definitions,
                            const std::vector<std::shared_ptr<InstrumentParameter>>& parameters) {
    for (const auto& definition : definitions) {
        const auto found = std::find_if(parameters.begin(), parameters.end(),
                                        [&](const auto& parameter) { return parameter->identifier() == definition.identifier; });
        // An empty ccs clears the parameter's controllers, since the assignment replaces the list
        // instead of adding to it.
        if (found != parameters.end()) (*found)->midiControllers = definition.ccs;
    }
}

std::string uniqueName(const std::string& name, const std::vector<std::string>& among) {
    const auto taken = [&](const std::string& candidate) {
        return std::find(among.begin(), among.end(), candidate) != among.end();
    };
    std::vector<std::string> words;
    std::istringstream split(name);
    for (std::string word; std::getline(split, word, ' ');) {
        // Runs of blanks yield empty words, which are dropped, so a base rebuilt from the words
        // has single blanks.
        if (!word.empty()) words.push_back(word);
    }
    std::string base = name;
    std::int64_t counter = 1;
    if (words.size() >= 2) {
        // The largest number has no successor to count on to, so it counts as no number.
        if (const auto number = platform::decimalInteger(words.back());
            number && *number != std::numeric_limits<std::int64_t>::max()) {
            words.pop_back();
            base.clear();
            for (const auto& word : words) base += (base.empty() ? "" : " ") + word;
            counter = *number;
        }
    }
    std::string candidate = name;
    // With "Pad 3" taken, the base is "Pad" and the counter 3: "Pad 3" is tried again, found
    // taken, and "Pad 4" is returned if free. A taken "Pad" leads to "Pad 1".
    while (taken(candidate)) {
        // Testing before the increment below keeps the counter from overflowing.
        if (counter == std::numeric_limits<std::int64_t>::max()) {
            // Counted up to the end of the range: count the whole name instead.
            base = name;
            counter = 1;
        }
        candidate = base + " " + std::to_string(counter);
        ++counter;
    }
    return candidate;
}
