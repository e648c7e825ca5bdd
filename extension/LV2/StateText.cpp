/*
 * Converts the state between a property-list dictionary and one JSON text. Saving is a plain
 * conversion; reading runs a chain of checks, cheapest first, and the first that fails returns its
 * reason as a string. No state is kept between calls.
 */
#include "extension/LV2/StateText.hpp"

#include "platform/foundation/JSONValues.hpp"


namespace statetext {

namespace {

// The deepest nesting of objects and arrays, counted outside strings; stops counting past
// `kMaxDepth`, so the parser never meets a deeper text.
std::size_t nestingDepth(std::string_view text) {
    // Brackets within strings don't count: {"a":["["]} has depth 2.
    std::size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote doesn't end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
            // Returns at the first bracket that reaches level 33.
            if (deepest > kMaxDepth) return deepest;
        } else if ((c == '}' || c == ']') && depth > 0) --depth;
    }
    return deepest;
}

} // namespace

std::string jsonText(const PropertyListDictionary& state) {
    return platform::jsonFromPropertyList(PropertyListValue(state)).dump();
}

std::expected<PropertyListDictionary, std::string> parse(std::string_view text) {
    // Removed before the size check, so a text of exactly 4194304 bytes still passes with its NUL.
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    if (text.size() > kMaxBytes) return std::unexpected("the state is larger than " + std::to_string(kMaxBytes) + " bytes");
    if (nestingDepth(text) > kMaxDepth)
        return std::unexpected("the state is nested deeper than " + std::to_string(kMaxDepth) + " levels");
    const auto json = platform::parseJSON(text);
    if (!json) return std::unexpected(std::string("the state is not JSON"));
    if (!json->is_object()) return std::unexpected(std::string("the state is not a JSON object"));
    auto value = platform::propertyListFromJSON(*json);
    if (!value || !value->dictionary()) return std::unexpected(std::string("the state holds a null"));
    return *value->dictionary();
}

} // namespace statetext
