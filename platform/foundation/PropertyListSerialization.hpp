#pragma once

#include "platform/foundation/Error.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <expected>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>

// Property lists as text in the published XML property-list format: a reader and a writer.
//
// The writer escapes & < > " ' in keys and strings, writes integers in decimal, reals in the
// shortest form that reads back as the same double (always with a fraction or an exponent),
// data as base64 and every element on a line of its own. The reader takes what the writer
// writes and what other writers of the format produce (comments, empty elements, character
// references); anything else is an error, never a crash. Any thread.
namespace PropertyListSerialization {

// The document text of a value.
std::string xmlText(const PropertyListValue& value);

// The value of a document text, or the error that refuses it.
std::expected<PropertyListValue, Error> propertyListFromXML(std::string_view text);

// Writes a document atomically (a temporary file beside the path, then a rename) and reads one.
std::expected<void, Error> writeXML(const PropertyListValue& value, const std::filesystem::path& path);
std::expected<PropertyListValue, Error> readXML(const std::filesystem::path& path);

// Writes text to a path atomically: a temporary file beside it, flushed, then renamed over it.
std::expected<void, Error> writeTextAtomically(const std::string& text, const std::filesystem::path& path);

// Text written into an element: & < > " ' as character entities.
std::string escaped(std::string_view text);

// A real as the writer writes it ("1.0", "0.01", "1e-05").
std::string realText(double value);

// Base64 of bytes, and bytes of base64 (white space ignored; none for malformed text).
std::string base64(const PropertyListData& bytes);
std::optional<PropertyListData> bytesOfBase64(std::string_view text);

} // namespace PropertyListSerialization
