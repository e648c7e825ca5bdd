#pragma once

#include "app/presets/AppSetting.hpp"

#include <memory>

// The owner of the process's `AppSetting` and of "settings.json" in the application group's
// shared container. Made on first use, it reads the file when there is one, so the presets
// manager sees the deleted banks at its own first use. Main thread.
class SettingsStore {
public:
    // The store of this process.
    static SettingsStore& shared();

    // A store holding the file's settings, or the defaults when there is no usable file.
    SettingsStore();

    const std::shared_ptr<AppSetting>& appSettings() const noexcept { return appSettings_; }

    // Whether "settings.json" exists in the shared container.
    bool fileExists() const;

    // Reads the file: false, with "*** error loading" logged, when it cannot be read (nothing
    // changes); otherwise true, and when it holds a JSON object the settings read from it
    // replace `appSettings` (fields it lacks take their defaults). A file that is not JSON or
    // not an object leaves the settings as they are, is logged, and is moved aside before the
    // next save replaces it.
    bool load();

    // Writes `appSettings` atomically; false, with "error saving" logged, on failure.
    bool save();

private:
    std::shared_ptr<AppSetting> appSettings_ = std::make_shared<AppSetting>();
    bool keepAside_ = false;
};
