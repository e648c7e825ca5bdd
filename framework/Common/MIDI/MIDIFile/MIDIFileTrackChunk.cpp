/*
 * Walks a track's payload once and cuts it into events, each copied with its own delta time in
 * front. Three values carry over from event to event: the read position, the time elapsed and the
 * running status. The position moves on by at least the bytes taken, skipped events still add
 * their time, and meta and system-exclusive events cancel the running status. The helpers supply
 * the sizes of channel messages and of events that are passed over.
 */
#include "framework/Common/MIDI/MIDIFile/MIDIFileTrackChunk.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/MIDI/MIDIFile/MIDISysExMessage.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIMetaEvent.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIVariableLengthQuantity.hpp"

#include <algorithm>
#include <string>

namespace {

// Bytes of a channel message by its status: three, or two for program change
// and channel aftertouch.
std::size_t channelMessageSize(std::uint8_t status) {
    // The low four bits hold the channel and play no part: 0xC5 gives type 0xC and 2 bytes, 0x93
    // gives 3.
    const std::uint8_t type = status >> 4;
    return (type == 0xC || type == 0xD) ? 2 : 3;
}

// The bytes an escape the reader does not take as an event occupies: 0xFF, an
// unknown type and a stated length, or 0xF7 and a stated length.
std::size_t skippedEventSize(std::span<const std::uint8_t> rest) {
    const std::size_t lengthAt = rest[0] == 0xFF ? 2 : 1;
    // No length byte is left, so the remainder of the payload is skipped.
    if (rest.size() <= lengthAt) return rest.size();
    auto quantity = VLMIDIVariableLengthQuantity::read(rest.subspan(lengthAt));
    // An 0xFF event stating length 3 in one byte takes 2 + 1 + 3 = 6 bytes. The sum is made in 64
    // bits and capped, so a false length cannot push the position past the payload.
    return std::min<std::uint64_t>(rest.size(), lengthAt + quantity.byteCount + std::uint64_t{quantity.value});
}

} // namespace

std::optional<MIDIFileTrackChunk> MIDIFileTrackChunk::fromData(std::span<const std::uint8_t> bytes) {
    auto chunk = accept(bytes, MIDIFileChunkType::track);
    if (!chunk) return std::nullopt;
    MIDIFileTrackChunk track;
    track.rawData = std::move(chunk->rawData);
    return track;
}

std::vector<VLMIDIFileChunkEvent> MIDIFileTrackChunk::chunkEvents() const {
    const std::span<const std::uint8_t> payload = data();
    std::vector<VLMIDIFileChunkEvent> events;
    std::size_t index = 0;
    std::int64_t elapsed = 0;
    std::uint8_t remembered = 0; // the running status in force; 0 for none
    while (index < payload.size()) {
        const auto delta = VLMIDIVariableLengthQuantity::read(payload.subspan(index));
        const auto deltaBytes = payload.subspan(index, delta.byteCount);
        index += delta.byteCount;
        if (index >= payload.size()) break; // a delta time with no event after it

        const auto rest = payload.subspan(index);
        std::span<const std::uint8_t> eventBytes;
        std::optional<VLMIDIStatus> runningStatus;
        std::size_t advance = 0;
        const std::uint8_t first = rest[0];
        // The two parsers go first; the 0xFF and 0xF7 branch below sees only what both of them
        // declined.
        if (auto meta = VLMIDIMetaEvent::fromData(rest)) {
            eventBytes = rest.first(meta->data.size());
            advance = eventBytes.size();
            remembered = 0;
        } else if (auto sysEx = MIDISysExMessage::fromBytes(rest)) {
            eventBytes = rest.first(sysEx->data.size());
            advance = eventBytes.size();
            remembered = 0;
        } else if (first == 0xFF || first == 0xF7) {
            // The skipped event's delta must still count, or every later event would come too
            // early.
            elapsed += delta.value;
            index += skippedEventSize(rest);
            remembered = 0;
            continue;
        } else if (first >= 0x80 && first <= 0xEF) {
            advance = channelMessageSize(first);
            eventBytes = rest.first(std::min(advance, rest.size()));
            remembered = first;
        } else if (remembered != 0) {
            // The status byte is not repeated in the payload, so one byte fewer is taken: 2 for a
            // remembered 0x90. The event carries the status separately.
            advance = channelMessageSize(remembered) - 1;
            // A message cut off by the end of the payload is kept short; adding the full `advance`
            // then ends the loop.
            eventBytes = rest.first(std::min(advance, rest.size()));
            runningStatus = VLMIDIStatus::fromByte(remembered);
        } else {
            VLLog("error parsing midi file - byte is " + std::to_string(first) + ", processed " +
                  std::to_string(index) + " of " + std::to_string(payload.size()));
            break;
        }

        VLMIDIFileChunkEvent event;
        event.data.reserve(deltaBytes.size() + eventBytes.size());
        event.data.assign(deltaBytes.begin(), deltaBytes.end());
        event.data.insert(event.data.end(), eventBytes.begin(), eventBytes.end());
        event.timeFormat = timeFormat;
        event.timeDivision = timeDivision;
        event.runningStatus = runningStatus;
        // The time before this event's own delta, which stays at the front of its data. Deltas of
        // 0, 480 and 240 give offsets 0, 0 and 480.
        event.timeOffset = elapsed;
        events.push_back(std::move(event));
        elapsed += delta.value;
        index += advance;
    }
    return events;
}
