#pragma once

#include "platform/foundation/PropertyListValue.hpp"

#include <mutex>
#include <optional>
#include <string>

// A program's bundle: its identifier and its information dictionary (for example
// "UIBackgroundModes"). The program configures the main bundle at start-up, before
// anything reads it; until then the main bundle has no dictionary.
// All methods may be called from any thread except the render thread.
class Bundle {
public:
    // The program's own bundle.
    static Bundle& main();

    Bundle() = default;

    // The information dictionary; none when the program has not given one.
    std::optional<PropertyListDictionary> infoDictionary() const;
    void setInfoDictionary(std::optional<PropertyListDictionary> dictionary);

    // The "CFBundleIdentifier" entry when it holds text.
    std::optional<std::string> bundleIdentifier() const;

private:
    mutable std::mutex mutex_;
    std::optional<PropertyListDictionary> infoDictionary_;
};
