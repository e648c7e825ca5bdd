#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class PropertyListValue;

using PropertyListArray = std::vector<PropertyListValue>;
using PropertyListDictionary = std::map<std::string, PropertyListValue>;
using PropertyListData = std::vector<std::uint8_t>;

// One value of a property list (an information dictionary, a preset): text, an
// integer, a real number, a flag, an array, a dictionary or data (bytes). A plain value;
// any thread.
class PropertyListValue {
public:
    using Storage = std::variant<std::string, std::int64_t, double, bool, PropertyListArray, PropertyListDictionary,
                                 PropertyListData>;

    PropertyListValue() : storage_(std::string()) {}
    PropertyListValue(std::string value) : storage_(std::move(value)) {}
    PropertyListValue(const char* value) : storage_(std::string(value)) {}
    PropertyListValue(std::int64_t value) : storage_(value) {}
    PropertyListValue(int value) : storage_(std::int64_t{value}) {}
    PropertyListValue(double value) : storage_(value) {}
    PropertyListValue(bool value) : storage_(value) {}
    PropertyListValue(PropertyListArray value) : storage_(std::move(value)) {}
    PropertyListValue(PropertyListDictionary value) : storage_(std::move(value)) {}
    PropertyListValue(PropertyListData value) : storage_(std::move(value)) {}

    // The value when it holds that type, else null.
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
    const double* real() const { return std::get_if<double>(&storage_); }
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const PropertyListArray* array() const { return std::get_if<PropertyListArray>(&storage_); }
    const PropertyListDictionary* dictionary() const { return std::get_if<PropertyListDictionary>(&storage_); }
    const PropertyListData* data() const { return std::get_if<PropertyListData>(&storage_); }
    // The same, for changing the value in place.
    PropertyListArray* mutableArray() { return std::get_if<PropertyListArray>(&storage_); }
    PropertyListDictionary* mutableDictionary() { return std::get_if<PropertyListDictionary>(&storage_); }

    const Storage& storage() const noexcept { return storage_; }
    bool operator==(const PropertyListValue& other) const { return storage_ == other.storage_; }

private:
    Storage storage_;
};
