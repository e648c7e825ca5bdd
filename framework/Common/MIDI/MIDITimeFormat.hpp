#pragma once

// The two time formats of MIDI-file data.

#include <cstdint>
#include <optional>

enum class MIDITimeFormat : int {
    ticksPerBeat = 0,
    framesPerSecond = 1,
};

// The format with that raw value; none for any other integer. Any thread.
inline std::optional<MIDITimeFormat> midiTimeFormatFromRawValue(int rawValue) {
    if (rawValue == 0) return MIDITimeFormat::ticksPerBeat;
    if (rawValue == 1) return MIDITimeFormat::framesPerSecond;
    return std::nullopt;
}
