#pragma once

#include "platform/foundation/FloatText.hpp"

#include <concepts>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

// The standard textual description of a value, as log messages and string
// interpolation show it:
// - text as is; `char` as a character; bool as "true"/"false"; integers in decimal
//   (also 8-bit ones); Float and Double through describeFloat/describeDouble;
// - absent values (null pointers, empty optionals, nullptr, std::nullopt) as "nil";
//   a present pointer or optional as the value it refers to;
// - a type with a `description()` member through that member;
// - sequences as "[a, b]" and maps as "[k: v]", with text elements in double quotes;
// - enumerations by their raw value; other types with `operator<<` through it.
// Pure; any thread (allocates the result).

namespace platform {

template <class T>
std::string describe(const T& value);

namespace detail {

template <class T>
concept HasDescription = requires(const T& v) {
    { v.description() } -> std::convertible_to<std::string>;
};

template <class T>
concept Streamable = requires(std::ostream& os, const T& v) { os << v; };

template <class T>
concept TextLike = std::is_convertible_v<const T&, std::string_view> && !std::is_pointer_v<T>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSmartPointer : std::false_type {};
template <class T>
struct IsSmartPointer<std::shared_ptr<T>> : std::true_type {};
template <class T, class D>
struct IsSmartPointer<std::unique_ptr<T, D>> : std::true_type {};

template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};

// Element text inside a collection: text values are quoted.
template <class T>
std::string describeElement(const T& value) {
    if constexpr (TextLike<T>) {
        return "\"" + std::string(std::string_view(value)) + "\"";
    } else {
        return describe(value);
    }
}

} // namespace detail

template <class T>
std::string describe(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, std::nullopt_t>) {
        return "nil";
    } else if constexpr (std::is_same_v<V, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<V, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
        return value ? std::string(value) : std::string("nil");
    } else if constexpr (detail::TextLike<V>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<V, float>) {
        return describeFloat(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        return describeDouble(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<V>) {
        return std::to_string(value);
    } else if constexpr (detail::IsOptional<V>::value) {
        return value ? describe(*value) : std::string("nil");
    } else if constexpr (detail::IsSmartPointer<V>::value || std::is_pointer_v<V>) {
        return value ? describe(*value) : std::string("nil");
    } else if constexpr (detail::HasDescription<V>) {
        return std::string(value.description());
    } else if constexpr (std::is_enum_v<V>) {
        return describe(static_cast<std::underlying_type_t<V>>(value));
    } else if constexpr (detail::IsMap<V>::value) {
        if (value.empty()) return "[:]";
        std::string text = "[";
        bool first = true;
        for (const auto& [k, v] : value) {
            if (!first) text += ", ";
            first = false;
            text += detail::describeElement(k) + ": " + detail::describeElement(v);
        }
        return text + "]";
    } else if constexpr (std::ranges::input_range<V>) {
        std::string text = "[";
        bool first = true;
        for (const auto& element : value) {
            if (!first) text += ", ";
            first = false;
            text += detail::describeElement(element);
        }
        return text + "]";
    } else if constexpr (detail::Streamable<V>) {
        std::ostringstream stream;
        stream << value;
        return stream.str();
    } else {
        static_assert(detail::Streamable<V>, "describe: give the type a description() member");
        return {};
    }
}

} // namespace platform
