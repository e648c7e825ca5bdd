#pragma once

// One raw event of a MIDI-file track chunk: its delta-time bytes as they
// stand in the file followed by the event's own bytes.

#include "framework/Common/MIDI/MIDITimeFormat.hpp"
#include "framework/Common/MIDI/VLMIDIStatus.hpp"

#include <cstdint>
#include <optional>
#include <vector>

struct VLMIDIFileChunkEvent {
    std::vector<std::uint8_t> data;
    MIDITimeFormat timeFormat = MIDITimeFormat::ticksPerBeat;
    int timeDivision = 480;                    // ticks per beat
    std::optional<VLMIDIStatus> runningStatus; // in force when the bytes carry no status
    int timeOffset = 0;                        // ticks of every earlier event of the chunk

    // `data` without its leading delta time. Any thread.
    std::vector<std::uint8_t> computedData() const;
    // The event's absolute position in ticks. Any thread.
    int position() const;
};
