/*
 * Reads and writes the tempo and time signature events on the sequence's tempo track, which is the
 * single store for both: nothing is cached, so a query walks the events again. Most methods fetch
 * the track through tempoTrack() and give up with a neutral result when there is none. The list
 * readers collect (beat, value) pairs with iterateMusicTrack, and valueAt then picks the pair in
 * force at a given beat. The conversions between beats and seconds go to the sequence itself,
 * which applies that same tempo track.
 */
#include "framework/Common/Sequencing/VLAppleSequencer.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Sequencing/VLMusicTrack.hpp"

#include <cmath>
#include <cstring>

namespace {

constexpr double kDefaultTempo = 120;

// Limits a tempo to 10 through 280 BPM before it is stored: 400 becomes 280 and 3 becomes 10.
double clampedTempo(double bpm) {
    if (std::isnan(bpm)) return bpm;
    return std::clamp(bpm, 10.0, 280.0);
}

double tempoOf(const void* data) {
    ExtendedTempoEvent event;
    // Copied byte by byte, since the event pointer carries no promise of alignment for a double.
    std::memcpy(&event, data, sizeof event);
    return event.bpm;
}

// The value of the last event at or before `at`; `fallback` before the first one.
template <class Value>
Value valueAt(const std::vector<std::pair<double, Value>>& events, double at, Value fallback) {
    // The pairs must be in ascending time order, as a walk along the track yields them. With 120
    // at beat 0 and 90 at beat 4, beat 3 gives 120 and beat 4 already gives 90.
    if (events.empty() || events.front().first > at) return fallback;
    for (std::size_t i = 1; i < events.size(); ++i)
        if (events[i].first > at) return events[i - 1].second;
    return events.back().second;
}

} // namespace

// A missing sequence, a failed call and a null track all come back as nullopt, so callers need a
// single check.
std::optional<MusicTrack> VLAppleSequencer::tempoTrack() const {
    MusicTrack track = nullptr;
    if (!sequence || MusicSequenceGetTempoTrack(*sequence, &track) != noErr || track == nullptr) return std::nullopt;
    return track;
}

// Deletes the events of one type. With `firstByte` set, an event must also begin with that byte,
// which for meta events is the meta type; an event without data then stays.
void VLAppleSequencer::deleteTempoTrackEvents(MusicEventType type, std::optional<std::uint8_t> firstByte) {
    const auto track = tempoTrack();
    if (!track) return;
    iterateMusicTrack(*track, [&](MusicEventIterator iterator, MusicTimeStamp, MusicEventType eventType,
                                  const void* data, std::uint32_t) {
        if (eventType != type) return false;
        if (firstByte && (data == nullptr || *static_cast<const std::uint8_t*>(data) != *firstByte)) return false;
        MusicEventIteratorDeleteEvent(iterator);
        // True tells iterateMusicTrack that the iterator already stands on the following event;
        // false here would skip that one.
        return true;
    });
}

// Works from the player's current position, unlike getTempo, which takes a beat. Without a tempo
// track the result is 0; with a track but no earlier tempo event it is 120.
double VLAppleSequencer::tempo() const {
    const auto track = tempoTrack();
    if (!track) return 0;
    MusicEventIterator iterator = nullptr;
    if (NewMusicEventIterator(*track, &iterator) != noErr || iterator == nullptr) return 0;
    double result = kDefaultTempo;
    // The seek lands on the first event at or after the position, so stepping back meets the
    // nearest earlier event first and the first tempo event found is the latest of them.
    MusicEventIteratorSeek(iterator, currentPosition().beats);
    // The last tempo event before the position, past any other events in between.
    for (bool has = false; MusicEventIteratorHasPreviousEvent(iterator, &has) == noErr && has;) {
        MusicEventIteratorPreviousEvent(iterator);
        MusicEventType type = 0;
        const void* data = nullptr;
        MusicEventIteratorGetEventInfo(iterator, nullptr, &type, &data, nullptr);
        if (type == kMusicEventType_ExtendedTempo && data != nullptr) {
            result = tempoOf(data);
            break;
        }
    }
    DisposeMusicEventIterator(iterator);
    return result;
}

void VLAppleSequencer::setTempo(double bpm) {
    const auto track = tempoTrack();
    if (!track) return;
    // Only tempo events go: the time signatures stay.
    deleteTempoTrackEvents(kMusicEventType_ExtendedTempo, std::nullopt);
    // Placed at beat 0 after the old events are gone, so one tempo holds for the whole sequence.
    MusicTrackNewExtendedTempoEvent(*track, 0, clampedTempo(bpm));
}

// Leaves the existing tempo events in place, so repeated calls build up a tempo map.
void VLAppleSequencer::addTempoEventAt(double tempo, const VLDuration& position) {
    if (const auto track = tempoTrack()) MusicTrackNewExtendedTempoEvent(*track, position.beats, clampedTempo(tempo));
}

std::vector<std::pair<double, double>> VLAppleSequencer::allTempoEvents() const {
    std::vector<std::pair<double, double>> events;
    const auto track = tempoTrack();
    if (!track) return events;
    iterateMusicTrack(*track, [&](MusicEventIterator, MusicTimeStamp time, MusicEventType type, const void* data,
                                  std::uint32_t) {
        if (type == kMusicEventType_ExtendedTempo && data != nullptr) events.emplace_back(time, tempoOf(data));
        // Nothing was deleted, so the walk has to advance by itself.
        return false;
    });
    return events;
}

double VLAppleSequencer::getTempo(double at) const { return valueAt(allTempoEvents(), at, kDefaultTempo); }

std::vector<std::pair<double, VLTimeSignature>> VLAppleSequencer::allTimeSignatureEvents() const {
    std::vector<std::pair<double, VLTimeSignature>> events;
    const auto track = tempoTrack();
    if (!track) {
        VLLog("Couldn't get tempo track");
        return events;
    }
    iterateMusicTrack(*track, [&](MusicEventIterator, MusicTimeStamp time, MusicEventType type, const void* data,
                                  std::uint32_t size) {
        // The size check comes first because the length field and the data bytes are read from
        // inside the record.
        if (type != kMusicEventType_Meta || data == nullptr || size < kMIDIMetaEventHeaderSize) return false;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::uint32_t length;
        std::memcpy(&length, bytes + 4, sizeof length);
        // An event too short for its two leading bytes is skipped.
        if (bytes[0] != 0x58 || length < 2 || size < kMIDIMetaEventHeaderSize + 2) return false;
        // The standard MIDI file format stores the lower number as a power of two: 6/8 arrives as
        // the bytes 6 and 3.
        const auto bottom = VLTimeSignature::bottomValueFromRawValue(bytes[kMIDIMetaEventHeaderSize + 1]);
        if (!bottom) {
            VLLog("Inavlid time signature bottom value");
            return false;
        }
        events.emplace_back(time, VLTimeSignature{bytes[kMIDIMetaEventHeaderSize], *bottom});
        return false;
    });
    return events;
}

VLTimeSignature VLAppleSequencer::getTimeSignature(double at) const {
    return valueAt(allTimeSignatureEvents(), at, VLTimeSignature{});
}

// Builds the meta event by hand: type byte 0x58, three zero bytes, a 32-bit length, then four data
// bytes.
void VLAppleSequencer::addTimeSignatureEvent(double at, const VLTimeSignature& timeSignature,
                                             std::uint8_t ticksPerMetronomeClick,
                                             std::uint8_t thirtySecondNotesPerQuarter, bool clearExistingEvents) {
    const auto track = tempoTrack();
    if (!track) {
        VLLog("Couldn't get tempo track");
        return;
    }
    // Must run before the insertion, or the new event would be deleted with the old ones. The 0x58
    // filter keeps other meta events, such as names.
    if (clearExistingEvents) deleteTempoTrackEvents(kMusicEventType_Meta, 0x58);
    std::uint8_t record[kMIDIMetaEventHeaderSize + 4] = {0x58, 0, 0, 0};
    const std::uint32_t length = 4;
    std::memcpy(record + 4, &length, sizeof length);
    record[8] = timeSignature.topValue;
    record[9] = static_cast<std::uint8_t>(timeSignature.bottomValue);
    record[10] = ticksPerMetronomeClick;
    record[11] = thirtySecondNotesPerQuarter;
    if (MusicTrackNewMetaEvent(*track, at, reinterpret_cast<const MIDIMetaEvent*>(record)) != noErr)
        VLLog("Unable to set time signature");
}

std::uint32_t VLAppleSequencer::timeResolution() const {
    if (!sequence) {
        VLLog("Couldn't get sequence for time resolution");
        return 0;
    }
    const auto track = tempoTrack();
    if (!track) {
        VLLog("No tempo track for time resolution");
        return 0;
    }
    // The property is a 16-bit value, so the buffer and the size passed with it must match that
    // width.
    std::int16_t resolution = 0;
    std::uint32_t size = sizeof resolution;
    MusicTrackGetProperty(*track, kSequenceTrackProperty_TimeResolution, &resolution, &size);
    return static_cast<std::uint32_t>(resolution);
}

// Converts the magnitude and puts the sign back afterwards: at a steady 120 BPM, -2 seconds
// becomes -4 beats. The tempo track shapes the beats only; the returned duration carries the
// default tempo of 60.
VLDuration VLAppleSequencer::duration(double seconds) const {
    double beats = 0;
    if (sequence) MusicSequenceGetBeatsForSeconds(*sequence, std::fabs(seconds), &beats);
    return VLDuration(seconds > 0 ? beats : -beats);
}

// The reverse of duration(), with the same sign handling. The argument's own tempo and sample rate
// play no part, and without a sequence the result is zero.
double VLAppleSequencer::seconds(const VLDuration& duration) const {
    double seconds = 0;
    if (sequence) MusicSequenceGetSecondsForBeats(*sequence, std::fabs(duration.beats), &seconds);
    return duration.beats > 0 ? seconds : -seconds;
}
