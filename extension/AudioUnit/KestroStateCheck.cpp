/*
 * Checks a saved state before it is used and describes the first problem found, or returns nothing
 * if there is none. `problem` picks the dictionaries to examine, `presetProblem` walks their
 * parameter list and `valueProblem` tests one value against the known parameters. The checks only
 * read the state; `acceptedValue` is the counterpart that adjusts a value instead of refusing it.
 */
#include "extension/AudioUnit/KestroStateCheck.hpp"

#include "app/Audio/Conductor.hpp"

#include <cmath>
#include <cstdio>

namespace KestroStateCheck {
namespace {

constexpr const char* kUnitKeys[] = {"appStatePreset", "lastLoadedPreset", "savedStatePresetDict"};

// Accepts whole and real numbers alike; a number stored as text gives nothing.
std::optional<double> number(const PropertyListValue& value) {
    if (const auto* i = value.integer()) return static_cast<double>(*i);
    if (const auto* r = value.real()) return *r;
    return std::nullopt;
}

std::optional<std::string> valueProblem(const std::string& identifier, double value,
                                        const std::vector<std::shared_ptr<InstrumentParameter>>& parameters) {
    // Comes first, so that infinities and NaN are refused even for an identifier no parameter has.
    if (!std::isfinite(value)) return "the value of " + identifier + " is not finite";
    for (const auto& parameter : parameters) {
        if (!parameter || parameter->identifier() != identifier) continue;
        const BaseParameter which = parameter->baseParameter;
        const auto clamped = Conductor::clampedParameterValue(which, static_cast<float>(value));
        // Both sides are compared at float precision. A stored 0.1 changes slightly when narrowed
        // to float, and comparing it with the original double would wrongly report it as clamped.
        if (!clamped || static_cast<double>(*clamped) != static_cast<double>(static_cast<float>(value)))
            return "the value " + std::to_string(value) + " of " + identifier + " is out of its range";
        // For a parameter that is not normalized, 3.0 passes and 2.5 is refused.
        if (!isNormalized(which) && std::trunc(value) != value)
            return "the value " + std::to_string(value) + " of " + identifier + " is not a whole number";
        return std::nullopt;
    }
    // An identifier that matches no parameter is accepted.
    return std::nullopt;
}

std::optional<std::string> presetProblem(const PropertyListDictionary& preset,
                                         const std::vector<std::shared_ptr<InstrumentParameter>>& parameters) {
    const auto found = preset.find("parameterValues");
    // A preset without the list is valid.
    if (found == preset.end()) return std::nullopt;
    const auto* pairs = found->second.array();
    if (!pairs) return std::string("\"parameterValues\" is not a list");
    for (const auto& element : *pairs) {
        const auto* pair = element.dictionary();
        if (!pair) return std::string("a parameter value is not a record");
        const auto identifier = pair->find("identifier");
        const auto value = pair->find("value");
        if (identifier == pair->end() || !identifier->second.string())
            return std::string("a parameter value has no text identifier");
        // This test also guards the dereference of `number` below.
        if (value == pair->end() || !number(value->second))
            return "the value of " + *identifier->second.string() + " is not a number";
        if (auto problem = valueProblem(*identifier->second.string(), *number(value->second), parameters)) return problem;
    }
    return std::nullopt;
}

bool holdsUnitKey(const PropertyListDictionary& state) {
    for (const char* key : kUnitKeys)
        if (state.contains(key)) return true;
    return false;
}

} // namespace

std::optional<std::string> problem(const PropertyListDictionary& state,
                                   const std::vector<std::shared_ptr<InstrumentParameter>>& parameters) {
    // Absent keys are skipped, so a state may hold only some of them.
    for (const char* key : kUnitKeys) {
        const auto found = state.find(key);
        if (found == state.end()) continue;
        const auto* preset = found->second.dictionary();
        if (!preset) return std::string("\"") + key + "\" is not a dictionary";
        if (auto why = presetProblem(*preset, parameters)) return std::string("\"") + key + "\": " + *why;
    }
    // A state in the old form is itself a preset.
    if (!holdsUnitKey(state)) return presetProblem(state, parameters);
    return std::nullopt;
}

// Clamps first, then rounds unless the parameter is normalized: an in-range 2.6 becomes 3. Nothing
// is returned when the clamp gives no value.
std::optional<float> acceptedValue(BaseParameter parameter, float value) noexcept {
    const auto clamped = Conductor::clampedParameterValue(parameter, value);
    if (!clamped) return std::nullopt;
    return isNormalized(parameter) ? *clamped : std::round(*clamped);
}

std::string escapedControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Made unsigned so that UTF-8 bytes from 0x80 up are not taken for negative numbers and
        // escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Room for the backslash, the x, two digits and the terminator: a line feed becomes
            // \x0A.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace KestroStateCheck
