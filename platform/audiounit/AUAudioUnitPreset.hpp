#pragma once

#include <cstdint>
#include <string>

// A preset as a host sees it: a name and a number. Negative numbers mark user presets.
struct AUAudioUnitPreset {
    std::string name;
    std::int64_t number = 0;

    bool operator==(const AUAudioUnitPreset&) const = default;
};
