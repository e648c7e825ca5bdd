#pragma once

// One track of a standard MIDI file: its chunk and the event lists, length and
// name parsed from it afresh on every read.

#include "framework/Common/MIDI/MIDIFile/MIDIFileTrackChunk.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIMetaEvent.hpp"
#include "framework/Common/MIDI/VLMIDIEvent.hpp"

#include <optional>
#include <string>
#include <vector>

struct VLMIDIFileTrack {
    MIDIFileTrackChunk chunk;

    // Every event that is not a meta event, positioned in beats. Any thread.
    std::vector<VLMIDIEvent> events() const;
    // The members of `events` with a channel status. Any thread.
    std::vector<VLMIDIEvent> channelEvents() const;
    // The meta events, positioned in beats. Any thread.
    std::vector<VLMIDIMetaEvent> metaEvents() const;
    // The position in beats of the last meta event; 0 without meta events. Any thread.
    double length() const;
    // The text of the first Track Name event; none without one or when it is not UTF-8. Any thread.
    std::optional<std::string> name() const;
};
