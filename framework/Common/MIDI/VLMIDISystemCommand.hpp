#pragma once

// The twelve system messages; the raw value is the status byte.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class VLMIDISystemCommand : std::uint8_t {
    sysEx = 0xF0,
    timeCodeQuarterFrame = 0xF1,
    songPosition = 0xF2,
    songSelect = 0xF3,
    tuneRequest = 0xF6,
    sysExEnd = 0xF7,
    clock = 0xF8,
    start = 0xFA,
    continue_ = 0xFB,
    stop = 0xFC,
    activeSensing = 0xFE,
    sysReset = 0xFF,
};

// The kinds of system message (named only; nothing produces or reads them).
enum class VLMIDISystemCommandType { systemRealtime, systemCommon, systemExclusive };

// The command of a byte; none below 0xF0 and for 0xF4, 0xF5, 0xF9, 0xFD. Any thread.
std::optional<VLMIDISystemCommand> vlMIDISystemCommandFrom(std::uint8_t byte);
// The status byte. Any thread.
inline std::uint8_t byte(VLMIDISystemCommand command) { return static_cast<std::uint8_t>(command); }
// The one-byte message [byte]. Any thread.
inline std::vector<std::uint8_t> data(VLMIDISystemCommand command) { return {byte(command)}; }
// Display text ("Timing Clock", ...). Any thread.
std::string description(VLMIDISystemCommand command);
