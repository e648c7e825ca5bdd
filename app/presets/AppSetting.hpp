#pragma once

#include "app/presets/MIDICCDefinition.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The user's lasting preferences, kept as "settings.json" in the application group's shared
// container and shared by both programs. Each field is stored under its own name; the
// defaults are the values below. Main thread.
class AppSetting {
public:
    std::string settingID = "main";
    bool firstRun = true;
    bool isPreRelease = false;
    bool signedMailingList = false;
    bool backgroundAudioOn = false;
    std::int64_t midiChannel = 0;
    bool omniMode = true;
    bool pushNotifications = false;
    std::string userEmail;
    std::int64_t bufferLengthRawValue = 8;
    float pitchBendUpperSemitones = 2.0f;
    float pitchBendLowerSemitones = 2.0f;
    std::int64_t velocitySetting = 0;
    double velocityTaper = 1.0;
    std::int64_t launches = 0;
    bool loadTempoWithPreset = false;
    std::int64_t numberOfTipsShown = 0;
    std::set<std::string> deletedPresetBankIDs;
    bool isHeroAnimation = true;
    std::int64_t labelMode = 1;
    std::int64_t octaveRange = 2;
    bool darkMode = true;
    std::int64_t velocity = 85;
    std::int64_t currentBankIndex = 0;
    std::int64_t currentPresetIndex = 0;
    std::string currentPresetUID;
    bool firstRunAsAUv3 = false;
    std::vector<MIDICCDefinition> midiCCs;

    // The lenient reader of the parsed file: every key of the right type replaces its default;
    // missing, mistyped and unknown keys change nothing. Integers take whole numbers only,
    // flags only true and false, reals any number. Never fails.
    static std::shared_ptr<AppSetting> fromJSONObject(const nlohmann::json& object);

    // The file's content: every field under its key. A real that JSON cannot hold is written
    // as its default, with a logged line.
    std::string jsonText() const;
};
