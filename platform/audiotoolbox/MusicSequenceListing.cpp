/*
 * Writes a readable listing of a music sequence to the log. The text is built from the outside in:
 * a heading, then the tempo track and each numbered track, each followed by one line per event
 * decoded from its payload. The sequence's lock is held from the first read until the message is
 * logged, so the listing shows one consistent state.
 */
#include "platform/audiotoolbox/MusicSequence.hpp"

#include "platform/audiotoolbox/MusicSequenceStore.hpp"
#include "platform/foundation/FloatText.hpp"
#include "platform/foundation/OSLog.hpp"

#include <cstring>
#include <string>

namespace {

// Built on the first call and shared by later ones; the language makes that first construction
// thread-safe.
const OSLog& sequenceLog() {
    static const OSLog log("org.velora.platform", "MusicSequence");
    return log;
}

// Two digits per byte with single spaces between: the bytes 0x90 and 0x3C give "90 3C". A count of
// zero gives an empty string.
std::string hexBytes(const std::uint8_t* data, std::uint32_t count) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

// Trusts the event's type to tell the payload's layout, so the payload must hold the full record
// for that type. The line has no newline; trackText adds it.
std::string eventLine(const MusicSequenceEvent& event) {
    const std::uint8_t* p = event.payload.data();
    std::string line = "  " + platform::describeDouble(event.time) + ": ";
    switch (event.type) {
    case kMusicEventType_MIDINoteMessage: {
        MIDINoteMessage note;
        std::memcpy(&note, p, sizeof note);
        return line + "note " + std::to_string(note.note) + " velocity " + std::to_string(note.velocity) +
               " channel " + std::to_string(note.channel) + " duration " + platform::describeFloat(note.duration);
    }
    // Prints three bytes even for messages with one data byte, so program 5 on channel 0 loaded
    // from a file shows as "C0 05 00".
    case kMusicEventType_MIDIChannelMessage: return line + "channel message " + hexBytes(p, 3);
    case kMusicEventType_ExtendedTempo: {
        ExtendedTempoEvent tempo;
        std::memcpy(&tempo, p, sizeof tempo);
        return line + "tempo " + platform::describeDouble(tempo.bpm);
    }
    case kMusicEventType_Meta: {
        std::uint32_t length;
        // A meta record keeps its length at byte 4, after the type, while raw data below has it at
        // byte 0.
        std::memcpy(&length, p + 4, sizeof length);
        return line + "meta " + hexBytes(p, 1) + " [" + hexBytes(p + kMIDIMetaEventHeaderSize, length) + "]";
    }
    case kMusicEventType_MIDIRawData: {
        std::uint32_t length;
        std::memcpy(&length, p, sizeof length);
        return line + "raw data [" + hexBytes(p + kMIDIRawDataHeaderSize, length) + "]";
    }
    default: return line + "event type " + std::to_string(event.type);
    }
}

std::string trackText(const std::string& title, const OpaqueMusicTrack& track) {
    std::string text = title + ": length " + platform::describeDouble(track.length) + ", " +
                       std::to_string(track.events.size()) + " events";
    // The loop is mentioned only when its duration is above zero; the initial loop info has 0.
    if (track.loopInfo.loopDuration > 0)
        text += ", loop " + platform::describeDouble(track.loopInfo.loopDuration) + " x " +
                std::to_string(track.loopInfo.numberOfLoops);
    // The newline goes before each event, so the text does not end in one and the caller can join
    // tracks the same way.
    for (const auto& event : track.events) text += "\n" + eventLine(event);
    return text;
}

} // namespace

// The object is a music sequence handle.
void CAShow(void* object) {
    // A null handle is ignored without logging. Any other pointer is cast unchecked, so it must
    // really be a sequence.
    if (object == nullptr) return;
    auto* sequence = static_cast<MusicSequence>(object);
    // The mutex is recursive, so a thread that already holds the sequence's lock can call this
    // without blocking itself.
    std::lock_guard guard(sequence->lock);
    std::string text = "MusicSequence: " + std::to_string(sequence->tracks.size()) + " tracks, " +
                       std::to_string(sequence->timeResolution) + " ticks per quarter\n" +
                       trackText("tempo track", *sequence->tempoTrack);
    for (std::size_t i = 0; i < sequence->tracks.size(); ++i)
        text += "\n" + trackText("track " + std::to_string(i), *sequence->tracks[i]);
    os_log_message(sequenceLog(), OSLogType::defaultType, text);
}
