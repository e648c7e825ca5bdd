#pragma once

#include "platform/foundation/PropertyListValue.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

// The plug-in's full state as the one JSON text the LV2 state holds, and the checks a text
// from a host passes before it reaches the unit. Pure; any thread but the render thread.
namespace statetext {

// The largest text taken, in bytes, and the deepest nesting of objects and arrays.
inline constexpr std::size_t kMaxBytes = 4u << 20;
inline constexpr std::size_t kMaxDepth = 32;

// The state as compact JSON.
std::string jsonText(const PropertyListDictionary& state);

// The dictionary in `text`, or why it is refused: larger than `kMaxBytes`, nested deeper
// than `kMaxDepth`, not JSON (a truncated text included), not an object, or holding a
// null. A trailing NUL byte (how the text is stored) is allowed.
std::expected<PropertyListDictionary, std::string> parse(std::string_view text);

} // namespace statetext
