#pragma once

#include "platform/foundation/PropertyListValue.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

// A program's bundle: its identifier and its information dictionary (for example
// "UIBackgroundModes"). The program configures the main bundle at start-up, before
// anything reads it; until then the main bundle has no dictionary.
// The main bundle's resources are the files of the program's resource folder
// (platform::resourceDirectory()); other bundles have none.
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

    // The resource file `forResource` + "." + `withExtension` (the name alone without an
    // extension), or none when no such plain file lies in the resource folder. A name with
    // a folder separator names no resource.
    std::optional<std::filesystem::path> url(const std::string& forResource,
                                             const std::optional<std::string>& withExtension) const;

private:
    struct MainTag {};
    explicit Bundle(MainTag) : hasResources_(true) {}

    bool hasResources_ = false;
    mutable std::mutex mutex_;
    std::optional<PropertyListDictionary> infoDictionary_;
};
