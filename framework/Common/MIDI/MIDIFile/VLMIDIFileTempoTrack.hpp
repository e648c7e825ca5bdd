#pragma once

// The tempo track of a format-1 MIDI file: its first track and the bytes of
// that track's first Set Tempo event.

#include "framework/Common/MIDI/MIDIFile/VLMIDIFileTrack.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VLMIDIFileTempoTrack {
    VLMIDIFileTrack track;
    std::vector<std::uint8_t> tempoData; // FF 51 03 and three tempo bytes

    // The tempo track of `track`; none when it holds no Set Tempo event. Any thread.
    static std::optional<VLMIDIFileTempoTrack> fromTrack(const VLMIDIFileTrack& track);

    // Beats per minute from the last three bytes of `tempoData`, cut to four
    // decimal places; 120 when they hold no value or a zero tempo. Any thread.
    float tempo() const;

    std::vector<VLMIDIEvent> events() const { return track.events(); }
    std::vector<VLMIDIMetaEvent> metaEvents() const { return track.metaEvents(); }
    double length() const { return track.length(); }
    std::optional<std::string> name() const { return track.name(); }
};
