#pragma once

#include "platform/foundation/PropertyListValue.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The platform's JSON parser and the bridge between parsed JSON and property-list values.
// Pure; any thread except the render thread.

namespace platform {

// The JSON document in `text`, or none when it is not JSON. Never throws.
std::optional<nlohmann::json> parseJSON(std::string_view text);
// The same, and when the text is not JSON, `why` says where and why the parser stopped
// ("parse error at line 1, column 9: syntax error while parsing ..."). Never throws.
std::optional<nlohmann::json> parseJSON(std::string_view text, std::string& why);

// The same value as a property-list value; none when it holds a null, which property lists
// cannot hold.
std::optional<PropertyListValue> propertyListFromJSON(const nlohmann::json& value);

// The same value as JSON; data (bytes) becomes null, which no reader takes as a value.
nlohmann::json jsonFromPropertyList(const PropertyListValue& value);

// A whole number within the signed 64-bit range, however the JSON writes it (3 and 3.0 both
// give 3); none for a fraction, a value out of range or anything but a number.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);

// Any number as a 64-bit real; none for anything else.
std::optional<double> realNumber(const nlohmann::json& value);

}  // namespace platform
