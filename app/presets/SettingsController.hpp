#pragma once

#include "app/presets/PresetsManager.hpp"
#include "app/presets/SettingsStore.hpp"

#include <cstdint>
#include <functional>
#include <memory>

class Conductor;

// The on-screen keyboard's velocity mode: every note at the fixed velocity, or the velocity
// following the touch along the key in one direction or the other.
enum class KeyboardVelocitySetting : std::int64_t { fixed = 0, normal = 1, inverted = 2 };

// The on-screen keyboard's fields the settings read and write.
struct KeyboardSettings {
    std::int64_t labelMode = 1;
    std::int64_t octaveCount = 2;
    bool darkMode = true;
    std::uint8_t currentVelocity = 70;
    KeyboardVelocitySetting velocitySetting = KeyboardVelocitySetting::fixed;
};

// The four settings operations of the root screen: read "settings.json" and apply it, write
// it, copy the live state into the settings and write them, and apply the settings to the
// engine owner (when there is one), the keyboard and the framework's audio settings. It is
// the presets manager's delegate. Main thread.
class SettingsController : public PresetManagerDelegate {
public:
    explicit SettingsController(SettingsStore& store = SettingsStore::shared()) : store_(store) {}

    std::shared_ptr<AppSetting> appSettings() override { return store_.appSettings(); }

    // The engine owner; the steps that touch it are skipped while it is none.
    std::shared_ptr<Conductor> conductor;
    KeyboardSettings keyboard;
    // Asked to redraw the keyboard after the settings were applied.
    std::function<void()> keyboardNeedsDisplay;

    // At start: loads the file when it exists, else applies the defaults and writes them.
    void loadOrCreateSettings();
    void loadSettingsFromDevice();
    void saveAppSettings();
    void updateAndSaveAppSettings() override;
    void setDefaultsFromAppSettings();

private:
    SettingsStore& store_;
};
