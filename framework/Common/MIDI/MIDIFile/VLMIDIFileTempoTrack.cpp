/*
 * Finds a track's first Set Tempo event and converts its microseconds per beat to beats per
 * minute.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileTempoTrack.hpp"

#include "framework/Common/MIDI/MIDIHelper.hpp"

#include <cmath>
#include <span>

namespace {

constexpr float kDefaultTempo = 120;

} // namespace

std::optional<VLMIDIFileTempoTrack> VLMIDIFileTempoTrack::fromTrack(const VLMIDIFileTrack& track) {
    for (const auto& meta : track.metaEvents()) {
        if (meta.type != VLMIDIMetaEventType::setTempo) continue;
        return VLMIDIFileTempoTrack{track, meta.data};
    }
    return std::nullopt;
}

float VLMIDIFileTempoTrack::tempo() const {
    const std::span<const std::uint8_t> bytes(tempoData);
    // Taking the last three bytes of a shorter span would be undefined, so the count is capped at
    // its size.
    const std::size_t count = bytes.size() < 3 ? bytes.size() : 3;
    auto microsecondsPerBeat = hexIntegerValue(bytes.last(count));
    // A zero tempo would give an infinite rate.
    if (!microsecondsPerBeat || *microsecondsPerBeat == 0) return kDefaultTempo;
    const float beatsPerMinute = 60000000.0f / static_cast<float>(*microsecondsPerBeat);
    // Digits are cut, not rounded: 700000 microseconds per beat is 85.71428... and gives 85.7142.
    return static_cast<float>(std::trunc(static_cast<double>(beatsPerMinute) * 10000.0) * 0.0001);
}
