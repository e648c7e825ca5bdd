/*
 * Parses JSON text, reporting a syntax error as an empty result, and converts between parsed JSON
 * and property-list values by recursion through arrays and dictionaries. The two directions are
 * not symmetric: a null at any depth makes the whole conversion to a property list fail, while
 * bytes going the other way turn into null. The number readers at the end look at a single value
 * and return none when it is of the wrong kind.
 */
#include "platform/foundation/JSONValues.hpp"

#include <cmath>
#include <limits>

namespace platform {

std::optional<nlohmann::json> parseJSON(std::string_view text) {
    // The last argument switches exceptions off, so the parser reports bad text as a discarded
    // value, which has to be turned into none before it reaches a caller.
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<nlohmann::json> parseJSON(std::string_view text, std::string& why) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        // The parser's message after its "[json.exception.parse_error.101] " tag.
        std::string message = error.what();
        // The tag ends at the first "] ", so erasing up to end + 2 leaves the message starting at
        // its own words; a message without the tag is kept whole.
        if (const auto end = message.find("] "); message.starts_with("[json.exception.") && end != std::string::npos)
            message.erase(0, end + 2);
        why = message;
        return std::nullopt;
    }
}

std::optional<PropertyListValue> propertyListFromJSON(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::string: return PropertyListValue(value.get_ref<const std::string&>());
    case Type::boolean: return PropertyListValue(value.get<bool>());
    case Type::number_integer: return PropertyListValue(value.get<std::int64_t>());
    // The parser gives non-negative integers this type, so a plain 3 arrives here. Up to 2^63 - 1
    // it stays an integer; from 2^63 on it becomes a double, which may round it.
    case Type::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return PropertyListValue(static_cast<std::int64_t>(number));
        return PropertyListValue(static_cast<double>(number));
    }
    case Type::number_float: return PropertyListValue(value.get<double>());
    case Type::array: {
        PropertyListArray array;
        array.reserve(value.size());
        for (const auto& element : value) {
            auto converted = propertyListFromJSON(element);
            // One element that cannot be converted gives up the whole array and, through the
            // recursion, every value around it, so no partial result gets out.
            if (!converted) return std::nullopt;
            array.push_back(std::move(*converted));
        }
        return PropertyListValue(std::move(array));
    }
    case Type::object: {
        PropertyListDictionary dictionary;
        for (const auto& [key, element] : value.items()) {
            auto converted = propertyListFromJSON(element);
            if (!converted) return std::nullopt;
            dictionary.emplace(key, std::move(*converted));
        }
        return PropertyListValue(std::move(dictionary));
    }
    default: return std::nullopt;
    }
}

nlohmann::json jsonFromPropertyList(const PropertyListValue& value) {
    return std::visit(
        [](const auto& held) -> nlohmann::json {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, PropertyListArray>) {
                auto array = nlohmann::json::array();
                for (const auto& element : held) array.push_back(jsonFromPropertyList(element));
                return array;
            } else if constexpr (std::is_same_v<T, PropertyListDictionary>) {
                auto object = nlohmann::json::object();
                for (const auto& [key, element] : held) object[key] = jsonFromPropertyList(element);
                return object;
            } else if constexpr (std::is_same_v<T, PropertyListData>) {
                return nullptr;
            } else {
                return held;
            }
        },
        value.storage());
}

std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    // is_number_integer is also true for unsigned values, so those are kept out here and
    // range-checked below; cast directly, 2^63 would come out negative.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    // 3.0 equals its floor and gives 3, while 3.5 does not and gives none. The range test has to
    // come before the cast, which is undefined for a double that does not fit.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is the first whole double past the range; -2^63 is inside it.
        if (!std::isfinite(number) || number != std::floor(number) || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<double> realNumber(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

}  // namespace platform
