/*
 * Reads events back out of the live track as copied values and turns them into program changes or
 * log lines. getRawEventData walks the track through iterateMusicTrack and copies the payloads;
 * programChangeEvents and debug decode those copies, so they hold no iterator while they work. A
 * payload's layout depends on its event type, so its length is checked before it is decoded.
 * Without a live track the list is absent, no program changes are returned and debug writes no
 * event lines.
 */
#include "framework/Common/Sequencing/VLMusicTrack.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/MIDI/VLMIDIStatusType.hpp"

#include <cstring>

std::optional<std::vector<AppleMIDIEvent>> VLMusicTrack::getRawEventData(std::optional<MusicEventType> type) const {
    if (!internalMusicTrack) {
        VLLog("debug failed - track doesn't exist");
        return std::nullopt;
    }
    std::vector<AppleMIDIEvent> events;
    iterateMusicTrack(*internalMusicTrack, [&](MusicEventIterator, MusicTimeStamp time, MusicEventType eventType,
                                               const void* data, std::uint32_t size) {
        // Returning false lets the walk step on, since nothing is deleted here. Events without a
        // payload are left out, whatever type was asked for.
        if ((type && eventType != *type) || data == nullptr) return false;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        events.push_back({time, eventType, std::vector<std::uint8_t>(bytes, bytes + size), size});
        return false;
    });
    return events;
}

std::vector<MIDIProgramChangeEvent> VLMusicTrack::programChangeEvents() const {
    std::vector<MIDIProgramChangeEvent> changes;
    const auto events = eventData();
    if (!events) return changes;
    for (const auto& event : *events) {
        // Both the status byte and the program number must be present before they are read.
        if (event.type != kMusicEventType_MIDIChannelMessage || event.data.size() < 2) continue;
        const std::uint8_t status = event.data[0];
        // The high half of the status byte is the message kind and the low half the channel: bytes
        // 0xC3, 5 give program 5 on channel 3.
        if ((status & 0xF0) == 0xC0)
            changes.push_back({event.time, static_cast<std::uint8_t>(status & 0x0F), event.data[1]});
    }
    return changes;
}

namespace {

// The case name of a channel-message type.
const char* caseName(VLMIDIStatusType type) {
    switch (type) {
    case VLMIDIStatusType::noteOff: return "noteOff";
    case VLMIDIStatusType::noteOn: return "noteOn";
    case VLMIDIStatusType::polyphonicAftertouch: return "polyphonicAftertouch";
    case VLMIDIStatusType::controllerChange: return "controllerChange";
    case VLMIDIStatusType::programChange: return "programChange";
    case VLMIDIStatusType::channelAftertouch: return "channelAftertouch";
    case VLMIDIStatusType::pitchWheel: return "pitchWheel";
    }
    return "";
}

// An empty result means that the payload is too short or its status has no known type; debug then
// skips the event.
std::string lineOf(const AppleMIDIEvent& event) {
    using platform::describeDouble;
    const auto& d = event.data;
    const std::string time = describeDouble(event.time);
    switch (event.type) {
    case kMusicEventType_Meta: {
        if (d.size() < kMIDIMetaEventHeaderSize) return "";
        std::uint32_t length;
        // The length sits after the type byte and three more bytes; it is copied out because
        // reading it through a cast byte pointer would break the aliasing rules.
        std::memcpy(&length, d.data() + 4, sizeof length);
        const std::string first =
            d.size() > kMIDIMetaEventHeaderSize ? std::to_string(d[kMIDIMetaEventHeaderSize]) : std::string("none");
        return "MIDI Meta @ " + time + " - size: " + std::to_string(length) + " - type: " + std::to_string(d[0]) +
               " - data: " + first;
    }
    case kMusicEventType_MIDINoteMessage: {
        if (d.size() < sizeof(MIDINoteMessage)) return "";
        MIDINoteMessage note;
        std::memcpy(&note, d.data(), sizeof note);
        return "MIDI Note @: " + time + " - note: " + std::to_string(note.note) + " - velocity: " +
               std::to_string(note.velocity) + " - duration: " + platform::describeFloat(note.duration) +
               " - channel: " + std::to_string(note.channel);
    }
    case kMusicEventType_MIDIChannelMessage: {
        if (d.size() < 3) return "";
        const std::uint8_t status = d[0];
        // Program changes come ahead of the general case because they carry a single data byte, so
        // a data2 value would mean nothing.
        if ((status & 0xF0) == 0xC0)
            return "MIDI Program Change @ " + time + " - program: " + std::to_string(d[1]) +
                   " - channel: " + std::to_string(status & 0x0F);
        const auto kind = vlMIDIStatusTypeFrom(status);
        if (!kind) return "";
        return "MIDI Channel Message @ " + time + " - data1: " + std::to_string(d[1]) + " - data2: " +
               std::to_string(d[2]) + " - status: " + caseName(*kind);
    }
    default: return "MIDI Event @ " + time;
    }
}

} // namespace

void VLMusicTrack::debug() const {
    const auto events = eventData();
    if (!events) return;
    for (const auto& event : *events) {
        const std::string line = lineOf(event);
        if (!line.empty())
            VLLogWrite(__FILE__, "debug()", __LINE__, VLLogCategory::general(), OSLogType::info, line);
    }
}
