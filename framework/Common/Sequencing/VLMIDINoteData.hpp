#pragma once

// One note of a sequencer track: number, velocity, channel, length and start.

#include "framework/Common/Sequencing/VLDuration.hpp"

#include "platform/foundation/FloatText.hpp"

#include <cstdint>
#include <string>

struct VLMIDINoteData {
    std::uint8_t noteNumber = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    VLDuration duration{0};
    VLDuration position{0};

    // Five lines: note, velocity, channel, and the beats of duration and position. Any thread.
    std::string description() const {
        return "note: " + std::to_string(noteNumber) + "\nvelocity: " + std::to_string(velocity) +
               "\nchannel: " + std::to_string(channel) + "\nduration: " + platform::describeDouble(duration.beats) +
               "\nposition: " + platform::describeDouble(position.beats);
    }
    // Durations and positions compare by their beats.
    friend bool operator==(const VLMIDINoteData&, const VLMIDINoteData&) = default;
};
