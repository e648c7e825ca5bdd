#pragma once

// An "MTrk" chunk of a standard MIDI file and the parse of its payload into
// timed chunk events.

#include "framework/Common/MIDI/MIDIFile/VLMIDIFileChunk.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileChunkEvent.hpp"
#include "framework/Common/MIDI/MIDITimeFormat.hpp"

#include <optional>
#include <span>
#include <vector>

struct MIDIFileTrackChunk : VLMIDIFileChunk {
    MIDITimeFormat timeFormat = MIDITimeFormat::ticksPerBeat;
    int timeDivision = 480; // ticks per beat the events' positions are divided by

    // The track chunk at the start of `bytes` (which run to the end of the file). Any thread.
    static std::optional<MIDIFileTrackChunk> fromData(std::span<const std::uint8_t> bytes);

    // The payload's events in order. A byte that can start no event while no
    // running status is in force ends the parse with a logged error; the events
    // before it are the result. Meta events of unknown type and 0xF7
    // system-exclusive events are skipped by their stated length. Any thread.
    std::vector<VLMIDIFileChunkEvent> chunkEvents() const;
};
