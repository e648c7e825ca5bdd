/*
 * Carries settings both ways between the stored settings object and the running app: the keyboard,
 * the conductor, the audio session and VLSettings. Loading fills the object from the store and
 * then applies it; saving first collects the live values into the object and then stores it. The
 * conductor may be absent, and its share is then skipped or replaced by fixed values.
 */
#include "app/presets/SettingsController.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/presets/MIDICCDefinition.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/FloatText.hpp"

#include <algorithm>

namespace {

// `value` kept within `low`...`high`, with a logged line when it was outside.
std::int64_t clampedSetting(std::int64_t value, std::int64_t low, std::int64_t high, const char* key) {
    // For 0 to 15, a value of 20 is kept as 15 and logged, while 7 passes silently.
    const auto kept = std::clamp(value, low, high);
    if (kept != value)
        presetsDiagnostic(std::string("the setting ") + key + " " + std::to_string(value) + " is outside " +
                          std::to_string(low) + " to " + std::to_string(high) + "; applying " + std::to_string(kept));
    return kept;
}

}  // namespace

void SettingsController::loadOrCreateSettings() {
    if (store_.fileExists()) {
        loadSettingsFromDevice();
    } else {
        // The initial settings are applied first because the save below reads the live values
        // back; in the other order it would overwrite them with whatever the app held before.
        setDefaultsFromAppSettings();
        updateAndSaveAppSettings();
    }
}

void SettingsController::loadSettingsFromDevice() {
    // A failed load leaves the running values untouched.
    if (!store_.load()) return;
    setDefaultsFromAppSettings();
}

void SettingsController::saveAppSettings() { store_.save(); }

void SettingsController::setDefaultsFromAppSettings() {
    const auto settings = appSettings();
    // Any other stored number, 0 included, selects the fixed velocity.
    switch (settings->velocitySetting) {
    case 2: keyboard.velocitySetting = KeyboardVelocitySetting::inverted; break;
    case 1: keyboard.velocitySetting = KeyboardVelocitySetting::normal; break;
    default: keyboard.velocitySetting = KeyboardVelocitySetting::fixed; break;
    }
    // Clamped before the cast to eight bits, where 300 would wrap round to 44; here it becomes 15.
    const auto channel = static_cast<std::uint8_t>(clampedSetting(settings->midiChannel, 0, 15, "midiChannel"));
    if (conductor) {
        conductor->setVelocityTaper(settings->velocityTaper);
        conductor->isHeroAnimation = settings->isHeroAnimation;
        conductor->midiChannelIn = channel;
        conductor->instrument->core->channel = channel;
        conductor->omniMode = settings->omniMode;
        conductor->backgroundAudioEnabled = settings->backgroundAudioOn;
    }
    // Clamping first keeps the cast to int in range: 1000 becomes 64. A number in range that
    // stands for no buffer length falls back to 256 samples.
    const auto length = VLSettings::BufferLength::fromRawValue(static_cast<int>(
                            std::clamp<std::int64_t>(settings->bufferLengthRawValue, -1, 64)))
                            .value_or(VLSettings::BufferLength::samples256);
    VLSettings::setBufferLength(length);
    const double duration = length.duration();
    // A refusal is only logged; the chosen length stays in VLSettings and the remaining settings
    // are still applied.
    if (const auto set = AVAudioSession::sharedInstance()->setPreferredIOBufferDuration(duration); !set) {
        VLLogTo(VLLogCategory::settings(), OSLogType::error, "VLSettings Error: Cannot set Preferred IOBufferDuration to " +
                                                                 platform::describeDouble(duration) + " ( = " +
                                                                 std::to_string(length.samplesCount()) + " samples)");
        VLLogTo(VLLogCategory::settings(), OSLogType::error,
                "VLSettings Error: " + set.error().localizedDescription() + ")");
    }
    // An empty list is not applied, so the parameters keep the definitions they have.
    if (conductor && !settings->midiCCs.empty()) applyMIDICCDefinitions(settings->midiCCs, conductor->allParameters());
    keyboard.labelMode = settings->labelMode;
    keyboard.octaveCount = settings->octaveRange;
    keyboard.darkMode = settings->darkMode;
    keyboard.currentVelocity = static_cast<std::uint8_t>(clampedSetting(settings->velocity, 1, 127, "velocity"));
    if (conductor) {
        conductor->pitchBendUpperSemitones = settings->pitchBendUpperSemitones;
        conductor->pitchBendLowerSemitones = settings->pitchBendLowerSemitones;
    }
    // Called last, when all the keyboard values above are in place, so that one redraw shows them
    // together.
    if (keyboardNeedsDisplay) keyboardNeedsDisplay();
}

void SettingsController::updateAndSaveAppSettings() {
    const auto settings = appSettings();
    // Without a conductor, channel 0, omni mode on, background audio off and an empty controller
    // list are stored.
    settings->midiChannel = conductor ? conductor->midiChannelIn.load() : 0;
    settings->omniMode = conductor ? conductor->omniMode.load() : true;
    settings->bufferLengthRawValue = VLSettings::bufferLength().rawValue();
    settings->backgroundAudioOn = conductor ? conductor->backgroundAudioEnabled : false;
    settings->midiCCs = conductor ? midiCCDefinitions(conductor->allParameters()) : std::vector<MIDICCDefinition>{};
    settings->labelMode = keyboard.labelMode;
    settings->octaveRange = keyboard.octaveCount;
    settings->darkMode = keyboard.darkMode;
    // The switch in setDefaultsFromAppSettings reads this number back, so the enumerator values
    // have to agree with its cases.
    settings->velocitySetting = static_cast<std::int64_t>(keyboard.velocitySetting);
    settings->velocity = keyboard.currentVelocity;
    // Unlike the values above, these keep what the settings object already holds when there is no
    // conductor.
    if (conductor) {
        settings->pitchBendUpperSemitones = conductor->pitchBendUpperSemitones;
        settings->pitchBendLowerSemitones = conductor->pitchBendLowerSemitones;
        settings->velocityTaper = conductor->velocityTaper();
        settings->isHeroAnimation = conductor->isHeroAnimation;
    }
    saveAppSettings();
}
