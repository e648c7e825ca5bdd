/*
 * Turns the raw events of a track chunk into lists of ordinary and meta events, and takes the
 * track's length and name from the meta events. No result is stored, so each call parses the chunk
 * again and a caller that needs a list repeatedly should keep it.
 */
#include "framework/Common/MIDI/MIDIFile/VLMIDIFileTrack.hpp"

namespace {

constexpr std::uint8_t kTrackNameType = 0x03;

// A running status is put in front of the bytes. Unless that status is itself 0xFF, the event then
// cannot start like a meta event and gives none.
std::optional<VLMIDIMetaEvent> metaEventOf(const VLMIDIFileChunkEvent& event) {
    std::vector<std::uint8_t> bytes;
    if (event.runningStatus) bytes.push_back(event.runningStatus->byte);
    auto rest = event.computedData();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    auto meta = VLMIDIMetaEvent::fromData(bytes);
    // A division of 0 leaves the position unset; otherwise tick 960 at 480 ticks per beat becomes
    // beat 2.
    if (meta && event.timeDivision != 0)
        meta->positionInBeats = static_cast<double>(event.position()) / static_cast<double>(event.timeDivision);
    return meta;
}

} // namespace

std::vector<VLMIDIEvent> VLMIDIFileTrack::events() const {
    std::vector<VLMIDIEvent> result;
    for (const auto& chunkEvent : chunk.chunkEvents())
        if (auto event = VLMIDIEvent::fromFileEvent(chunkEvent)) result.push_back(std::move(*event));
    return result;
}

std::vector<VLMIDIEvent> VLMIDIFileTrack::channelEvents() const {
    std::vector<VLMIDIEvent> result;
    for (auto& event : events())
        if (event.channel()) result.push_back(std::move(event));
    return result;
}

std::vector<VLMIDIMetaEvent> VLMIDIFileTrack::metaEvents() const {
    std::vector<VLMIDIMetaEvent> result;
    for (const auto& chunkEvent : chunk.chunkEvents())
        if (auto meta = metaEventOf(chunkEvent)) result.push_back(std::move(*meta));
    return result;
}

double VLMIDIFileTrack::length() const {
    auto metas = metaEvents();
    if (metas.empty()) return 0;
    return metas.back().positionInBeats.value_or(0);
}

std::optional<std::string> VLMIDIFileTrack::name() const {
    for (const auto& chunkEvent : chunk.chunkEvents()) {
        auto at = chunkEvent.typeIndex();
        // typeIndex steps over 0xFF, so the byte compared here is the meta type. A channel status
        // is at least 0x80 and cannot match.
        if (!at || chunkEvent.data[*at] != kTrackNameType) continue;
        auto meta = metaEventOf(chunkEvent);
        return meta ? meta->name() : std::nullopt;
    }
    return std::nullopt;
}
