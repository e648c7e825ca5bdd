#pragma once

#include "app/presets/InstrumentParameter.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The check a saved state passes before the unit restores any of it. Control thread.
namespace KestroStateCheck {

// Why the state cannot be restored, or none when it can: an entry of the unit's keys that is
// not a dictionary, a preset's "parameterValues" that is not a list of records with a text
// "identifier" and a number "value", or a value of a known parameter that is not finite, lies
// outside what the parameter carries, or is fractional where the parameter counts whole
// numbers (the sound numbers, the LFO destination indexes). Pairs of unknown identifiers pass.
std::optional<std::string> problem(const PropertyListDictionary& state,
                                   const std::vector<std::shared_ptr<InstrumentParameter>>& parameters);

// The value as a restore accepts it: clamped into what the parameter carries and, where the
// parameter counts whole numbers, rounded to the nearest one (halves away from zero); none
// when it is not finite. Any thread: allocates nothing.
std::optional<float> acceptedValue(BaseParameter parameter, float value) noexcept;

// `text` with every control character written as \xNN, so a log line stays one line.
std::string escapedControlCharacters(std::string_view text);

} // namespace KestroStateCheck
