#pragma once

// One raw event of a MIDI-file track chunk: its delta-time bytes as they
// stand in the file followed by the event's own bytes.

#include "framework/Common/MIDI/MIDITimeFormat.hpp"
#include "framework/Common/MIDI/VLMIDIStatus.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct VLMIDIFileChunkEvent {
    std::vector<std::uint8_t> data;
    MIDITimeFormat timeFormat = MIDITimeFormat::ticksPerBeat;
    int timeDivision = 480;                    // ticks per beat
    std::optional<VLMIDIStatus> runningStatus; // in force when the bytes carry no status
    std::int64_t timeOffset = 0;               // ticks of every earlier event of the chunk

    // `data` without its leading delta time. Any thread.
    std::vector<std::uint8_t> computedData() const;
    // The event's absolute position in ticks. Any thread.
    std::int64_t position() const;
    // The index in `data` of the type byte: the meta type after 0xFF, a channel
    // status or a known system command; none for bytes of running status and
    // for data that holds no more than the delta time. Any thread.
    std::optional<std::size_t> typeIndex() const;
};
