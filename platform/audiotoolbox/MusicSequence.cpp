/*
 * Keeps music sequences in memory as tracks of byte-payload events sorted by beat, and edits,
 * walks and converts them. New events pass through `add`, which checks the arguments and takes the
 * sequence's lock, then `eventOf`, which copies and masks the record, then the track's `insert`,
 * which finds its place and extends the track length. Span edits copy the events out first and put
 * them back through the same `insert`, so order and length follow one rule. Beat and second
 * conversions rebuild a list of constant-tempo segments from the tempo track on each call, so no
 * cached map can go stale. Iterators are plain positions in a track's event list, and edits made
 * elsewhere do not adjust them.
 */
#include "platform/audiotoolbox/MusicSequence.hpp"

#include "platform/audiotoolbox/MusicSequenceStore.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;
// Two sequences' locks (or one twice), taken without deadlock whatever order other threads
// copy between the same two in.
using PairGuard = std::scoped_lock<std::recursive_mutex, std::recursive_mutex>;

// In BPM. It applies before the first tempo event and stands in for a stored tempo that cannot be
// used as a divisor.
constexpr double kDefaultTempo = 120;

// The event's payload, copied from the caller's record, with channels and data bytes
// masked to their widths.
MusicSequenceEvent eventOf(MusicTimeStamp time, MusicEventType type, const void* data) {
    MusicSequenceEvent event{time, type, {}};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The payload is the event's own copy, so the caller's record need not outlive the call. For
    // meta and raw events the size comes from the length field inside the record, which must
    // therefore match the bytes that follow it.
    event.payload.assign(bytes, bytes + musicEventPayloadSize(type, data));
    if (type == kMusicEventType_MIDINoteMessage) {
        event.payload[0] &= 0x0F;
        // Bytes 1 to 3 are note, velocity and release velocity, so a note of 200 is stored as 72.
        // The duration in bytes 4 to 7 must stay unmasked.
        for (int i = 1; i < 4; ++i) event.payload[static_cast<std::size_t>(i)] &= 0x7F;
    } else if (type == kMusicEventType_MIDIChannelMessage) {
        // Forces the top bit that marks a MIDI status byte: 0x10 becomes 0x90. The channel in the
        // low four bits is kept.
        event.payload[0] |= 0x80;
        event.payload[1] &= 0x7F;
        event.payload[2] &= 0x7F;
    }
    return event;
}

// The shared path behind the event-adding calls. A NaN or infinite time is refused because it
// would break the sorted order that the binary searches rely on, while a negative time is moved to
// beat 0.
OSStatus add(MusicTrack track, MusicTimeStamp time, MusicEventType type, const void* data) {
    if (track == nullptr || data == nullptr || !std::isfinite(time)) return kMusicSequenceErr_Param;
    Guard guard(track->sequence->lock);
    track->insert(eventOf(std::max(0.0, time), type, data));
    return noErr;
}

// The tempo events of a sequence as (beat, BPM), in order; non-positive tempos read 120.
std::vector<std::pair<double, double>> tempoMap(MusicSequence sequence) {
    // Takes no lock itself, so the caller must hold the sequence's. The result is in beat order
    // because the track's events are.
    std::vector<std::pair<double, double>> map;
    for (const auto& event : sequence->tempoTrack->events) {
        if (event.type != kMusicEventType_ExtendedTempo) continue;
        double bpm;
        // The payload is a byte array, so the double is copied out rather than read through a cast
        // pointer.
        std::memcpy(&bpm, event.payload.data(), sizeof bpm);
        // NaN fails the comparison and infinity the finite test, so both also read as the default.
        // Each tempo returned is thus positive, which the divisions in `tempoSegments` and the
        // conversions need.
        map.emplace_back(event.time, bpm > 0 && std::isfinite(bpm) ? bpm : kDefaultTempo);
    }
    return map;
}

// A stretch of constant tempo, running from its start to the start of the next segment, or without
// end for the last. `startSeconds` is the time already spent in the segments before it.
struct TempoSegment {
    double startBeat, startSeconds, bpm;
};

// Accumulates time segment by segment. With a single tempo of 60 at beat 4, the first four beats
// take 4 * 60 / 120 = 2 seconds, giving {0, 0, 120} and {4, 2, 60}. There is at least one segment
// even without tempo events, so callers may use `front()`.
std::vector<TempoSegment> tempoSegments(MusicSequence sequence) {
    std::vector<TempoSegment> segments{{0, 0, kDefaultTempo}};
    for (const auto& [beat, bpm] : tempoMap(sequence)) {
        TempoSegment& last = segments.back();
        const double seconds = last.startSeconds + (beat - last.startBeat) * 60 / last.bpm;
        // A tempo on a segment's own start beat replaces that segment's tempo instead of adding an
        // empty one. This is how a tempo at beat 0 overrides the default, and why the last of
        // several tempos on one beat wins.
        if (beat == last.startBeat) last.bpm = bpm;
        else segments.push_back({beat, seconds, bpm});
    }
    return segments;
}

} // namespace

// Only notes last beyond their start. A negative or NaN duration counts as zero, because
// `std::max` keeps its first argument when the comparison is false.
MusicTimeStamp MusicSequenceEvent::end() const {
    if (type != kMusicEventType_MIDINoteMessage) return time;
    MIDINoteMessage note;
    std::memcpy(&note, payload.data(), sizeof note);
    return time + std::max(0.0, static_cast<double>(note.duration));
}

// Expects the caller to hold the sequence's lock. The length only ever grows here: a track of
// length 4 given a note at beat 3 lasting 2 becomes 5 long.
void OpaqueMusicTrack::insert(MusicSequenceEvent event) {
    length = std::max(length, event.end());
    // `upper_bound` lands after events of equal time, which keeps ties in insertion order;
    // `lower_bound` would reverse them.
    const auto at = std::upper_bound(events.begin(), events.end(), event.time,
                                     [](MusicTimeStamp t, const MusicSequenceEvent& e) { return t < e.time; });
    events.insert(at, std::move(event));
}

// Counts the bytes a record occupies. Zero means the type has no payload known here, which
// `MusicEventIteratorSetEventInfo` uses to refuse it.
std::size_t musicEventPayloadSize(MusicEventType type, const void* data) {
    switch (type) {
    case kMusicEventType_ExtendedTempo: return sizeof(ExtendedTempoEvent);
    case kMusicEventType_MIDINoteMessage: return sizeof(MIDINoteMessage);
    case kMusicEventType_MIDIChannelMessage: return sizeof(MIDIChannelMessage);
    case kMusicEventType_Meta: {
        std::uint32_t length;
        // The length sits at offset 4, after the type byte and three unused ones.
        std::memcpy(&length, static_cast<const std::uint8_t*>(data) + 4, sizeof length);
        // Built from the header size rather than `sizeof(MIDIMetaEvent)`, which includes the
        // placeholder data byte and padding. One data byte gives 9, not 12.
        return kMIDIMetaEventHeaderSize + length;
    }
    case kMusicEventType_MIDIRawData: {
        std::uint32_t length;
        std::memcpy(&length, data, sizeof length);
        return kMIDIRawDataHeaderSize + length;
    }
    default: return 0;
    }
}

OSStatus NewMusicSequence(MusicSequence* outSequence) {
    if (outSequence == nullptr) return kMusicSequenceErr_Param;
    auto sequence = std::make_unique<OpaqueMusicSequence>();
    // The tempo track is held apart from `tracks`, so it is neither counted nor indexed, and
    // `MusicSequenceDisposeTrack` answers that it was not found.
    sequence->tempoTrack = std::make_unique<OpaqueMusicTrack>();
    sequence->tempoTrack->sequence = sequence.get();
    *outSequence = sequence.release();
    return noErr;
}

OSStatus DisposeMusicSequence(MusicSequence sequence) {
    if (sequence == nullptr) return kMusicSequenceErr_Param;
    // The sequence owns its tracks through unique pointers, so every track handle taken from it
    // dies here too.
    delete sequence;
    return noErr;
}

OSStatus MusicSequenceNewTrack(MusicSequence sequence, MusicTrack* outTrack) {
    if (sequence == nullptr || outTrack == nullptr) return kMusicSequenceErr_Param;
    Guard guard(sequence->lock);
    auto track = std::make_unique<OpaqueMusicTrack>();
    track->sequence = sequence;
    *outTrack = track.get();
    // Tracks are held by pointer, so the handle given out stays valid when the list grows or other
    // tracks are erased.
    sequence->tracks.push_back(std::move(track));
    return noErr;
}

OSStatus MusicSequenceDisposeTrack(MusicSequence sequence, MusicTrack track) {
    if (sequence == nullptr || track == nullptr) return kMusicSequenceErr_Param;
    Guard guard(sequence->lock);
    // Compares addresses only, so the handle is not dereferenced before it is known to belong to
    // this sequence.
    const auto found = std::find_if(sequence->tracks.begin(), sequence->tracks.end(),
                                    [&](const auto& t) { return t.get() == track; });
    if (found == sequence->tracks.end()) return kAudioToolboxErr_TrackNotFound;
    // Destroys the track with its events, and the tracks after it move down one index.
    sequence->tracks.erase(found);
    return noErr;
}

OSStatus MusicSequenceGetTrackCount(MusicSequence sequence, std::uint32_t* outNumberOfTracks) {
    if (sequence == nullptr || outNumberOfTracks == nullptr) return kMusicSequenceErr_Param;
    *outNumberOfTracks = static_cast<std::uint32_t>(sequence->tracks.size());
    return noErr;
}

OSStatus MusicSequenceGetIndTrack(MusicSequence sequence, std::uint32_t trackIndex, MusicTrack* outTrack) {
    if (sequence == nullptr || outTrack == nullptr) return kMusicSequenceErr_Param;
    if (trackIndex >= sequence->tracks.size()) return kAudioToolboxErr_TrackIndexError;
    *outTrack = sequence->tracks[trackIndex].get();
    return noErr;
}

OSStatus MusicSequenceGetTempoTrack(MusicSequence sequence, MusicTrack* outTrack) {
    if (sequence == nullptr || outTrack == nullptr) return kMusicSequenceErr_Param;
    *outTrack = sequence->tempoTrack.get();
    return noErr;
}

OSStatus MusicTrackGetSequence(MusicTrack track, MusicSequence* outSequence) {
    if (track == nullptr || outSequence == nullptr) return kMusicSequenceErr_Param;
    *outSequence = track->sequence;
    return noErr;
}

OSStatus MusicSequenceGetSecondsForBeats(MusicSequence sequence, MusicTimeStamp beats, double* outSeconds) {
    if (sequence == nullptr || outSeconds == nullptr) return kMusicSequenceErr_Param;
    Guard guard(sequence->lock);
    const auto segments = tempoSegments(sequence);
    // Searching from the back finds the latest segment that starts at or before the beat. With
    // tempo 60 from beat 4, beat 6 falls in {4, 2, 60} and gives 2 + 2 * 60 / 60 = 4 seconds.
    const auto segment = std::find_if(segments.rbegin(), segments.rend(),
                                      [&](const TempoSegment& s) { return s.startBeat <= beats; });
    // A negative beat lies before every segment, so the first one's tempo is extended backwards:
    // at 120 BPM, beat -2 gives -1 second.
    const TempoSegment& s = segment == segments.rend() ? segments.front() : *segment;
    *outSeconds = s.startSeconds + (beats - s.startBeat) * 60 / s.bpm;
    return noErr;
}

OSStatus MusicSequenceGetBeatsForSeconds(MusicSequence sequence, double seconds, MusicTimeStamp* outBeats) {
    if (sequence == nullptr || outBeats == nullptr) return kMusicSequenceErr_Param;
    Guard guard(sequence->lock);
    const auto segments = tempoSegments(sequence);
    // The same search on the time axis, making this the inverse of
    // `MusicSequenceGetSecondsForBeats`. With tempo 60 from beat 4, 3 seconds falls in {4, 2, 60}
    // and gives 4 + 1 * 60 / 60 = beat 5.
    const auto segment = std::find_if(segments.rbegin(), segments.rend(),
                                      [&](const TempoSegment& s) { return s.startSeconds <= seconds; });
    const TempoSegment& s = segment == segments.rend() ? segments.front() : *segment;
    *outBeats = s.startBeat + (seconds - s.startSeconds) * s.bpm / 60;
    return noErr;
}

OSStatus MusicTrackNewMIDINoteEvent(MusicTrack track, MusicTimeStamp time, const MIDINoteMessage* message) {
    return add(track, time, kMusicEventType_MIDINoteMessage, message);
}

OSStatus MusicTrackNewMIDIChannelEvent(MusicTrack track, MusicTimeStamp time, const MIDIChannelMessage* message) {
    return add(track, time, kMusicEventType_MIDIChannelMessage, message);
}

OSStatus MusicTrackNewMIDIRawDataEvent(MusicTrack track, MusicTimeStamp time, const MIDIRawData* rawData) {
    return add(track, time, kMusicEventType_MIDIRawData, rawData);
}

OSStatus MusicTrackNewMetaEvent(MusicTrack track, MusicTimeStamp time, const MIDIMetaEvent* metaEvent) {
    return add(track, time, kMusicEventType_Meta, metaEvent);
}

OSStatus MusicTrackNewExtendedTempoEvent(MusicTrack track, MusicTimeStamp time, double bpm) {
    // Tempo events are accepted on the tempo track alone, the only one `tempoMap` reads. A null
    // track skips this test so that `add` can report it as a bad parameter. The BPM is stored as
    // given; unusable values are replaced when read.
    if (track != nullptr && track != track->sequence->tempoTrack.get()) return kAudioToolboxErr_InvalidEventType;
    const ExtendedTempoEvent tempo{bpm};
    return add(track, time, kMusicEventType_ExtendedTempo, &tempo);
}

OSStatus MusicTrackGetProperty(MusicTrack track, std::uint32_t propertyID, void* outData, std::uint32_t* ioLength) {
    if (track == nullptr || outData == nullptr || ioLength == nullptr) return kMusicSequenceErr_Param;
    Guard guard(track->sequence->lock);
    // `ioLength` carries the buffer's capacity in and the bytes written out. A larger buffer is
    // fine; one too small fails with both the buffer and `ioLength` untouched.
    auto give = [&](const auto& value) {
        if (*ioLength < sizeof value) return kMusicSequenceErr_Param;
        std::memcpy(outData, &value, sizeof value);
        *ioLength = sizeof value;
        return noErr;
    };
    switch (propertyID) {
    case kSequenceTrackProperty_LoopInfo: return give(track->loopInfo);
    case kSequenceTrackProperty_TrackLength: return give(track->length);
    case kSequenceTrackProperty_MuteStatus: return give(track->muted);
    case kSequenceTrackProperty_TimeResolution:
        if (track != track->sequence->tempoTrack.get()) return kMusicSequenceErr_Param;
        // Handed out as 16 bits, so the caller needs a two-byte buffer whatever type the field
        // has.
        return give(static_cast<std::int16_t>(track->sequence->timeResolution));
    default: return kMusicSequenceErr_Param;
    }
}

OSStatus MusicTrackSetProperty(MusicTrack track, std::uint32_t propertyID, const void* data, std::uint32_t length) {
    if (track == nullptr || data == nullptr) return kMusicSequenceErr_Param;
    Guard guard(track->sequence->lock);
    // Unlike the getter, this wants the exact size, so a value of the wrong type is usually
    // refused rather than partly read.
    auto take = [&](auto& value) {
        if (length != sizeof value) return kMusicSequenceErr_Param;
        std::memcpy(&value, data, sizeof value);
        return noErr;
    };
    switch (propertyID) {
    case kSequenceTrackProperty_LoopInfo: {
        // Read into a local first, so a refused value leaves the track's loop settings as they
        // were.
        MusicTrackLoopInfo info;
        if (const OSStatus status = take(info); status != noErr) return status;
        // Written as a negated comparison so that a NaN duration is refused as well as a negative
        // one.
        if (!(info.loopDuration >= 0) || info.numberOfLoops < 0) return kMusicSequenceErr_Param;
        track->loopInfo = info;
        return noErr;
    }
    case kSequenceTrackProperty_TrackLength: {
        MusicTimeStamp value;
        if (const OSStatus status = take(value); status != noErr) return status;
        if (!(value >= 0) || !std::isfinite(value)) return kMusicSequenceErr_Param;
        // May be shorter than the events already in the track, and removes none of them. The next
        // `insert` raises it again if its event ends later.
        track->length = value;
        return noErr;
    }
    case kSequenceTrackProperty_MuteStatus: return take(track->muted);
    default: return kMusicSequenceErr_Param;
    }
}

OSStatus MusicTrackClear(MusicTrack track, MusicTimeStamp startTime, MusicTimeStamp endTime) {
    // The negated comparison refuses NaN bounds too. Equal bounds are allowed and remove nothing.
    if (track == nullptr || !(startTime <= endTime)) return kMusicSequenceErr_Param;
    Guard guard(track->sequence->lock);
    // Goes by start time alone: a note that begins before the span stays, even if it sounds into
    // it. The track length is left as it was.
    std::erase_if(track->events, [&](const MusicSequenceEvent& e) { return e.time >= startTime && e.time < endTime; });
    return noErr;
}

namespace {

// The events of [start, end) moved to start at `at`.
std::vector<MusicSequenceEvent> span(MusicTrack track, MusicTimeStamp start, MusicTimeStamp end, MusicTimeStamp at) {
    std::vector<MusicSequenceEvent> copied;
    for (const auto& event : track->events) {
        if (event.time < start || event.time >= end) continue;
        copied.push_back(event);
        // Keeps each event's distance from the span's start: with `start` 4 and `at` 10, an event
        // at 5 lands on 11. The result stays in time order.
        copied.back().time = event.time - start + at;
    }
    return copied;
}

// Shared by copy-insert and merge, and run before locking because the locks are reached through
// the track pointers. The negated comparisons also refuse NaN.
OSStatus checkSpan(MusicTrack source, MusicTimeStamp start, MusicTimeStamp end, MusicTrack dest, MusicTimeStamp at) {
    if (source == nullptr || dest == nullptr || !(start <= end) || !std::isfinite(end) || !(at >= 0) ||
        !std::isfinite(at))
        return kMusicSequenceErr_Param;
    return noErr;
}

} // namespace

OSStatus MusicTrackCopyInsert(MusicTrack sourceTrack, MusicTimeStamp sourceStartTime, MusicTimeStamp sourceEndTime,
                              MusicTrack destTrack, MusicTimeStamp destInsertTime) {
    if (const OSStatus status = checkSpan(sourceTrack, sourceStartTime, sourceEndTime, destTrack, destInsertTime))
        return status;
    PairGuard both(sourceTrack->sequence->lock, destTrack->sequence->lock);
    // Copied out before anything moves, because source and destination may be the same track.
    auto copied = span(sourceTrack, sourceStartTime, sourceEndTime, destInsertTime);
    const double shift = sourceEndTime - sourceStartTime;
    // Every event from the insert point on moves by the same amount, so the list stays sorted
    // without a new sort.
    for (auto& event : destTrack->events)
        if (event.time >= destInsertTime) event.time += shift;
    // The length is stretched only when the insert point lies inside the track. Copying [0, 4) to
    // beat 2 of a track of length 8 makes it 12; at beat 10 it stays 8 until a copied event ends
    // later.
    if (destTrack->length > destInsertTime) destTrack->length += shift;
    for (auto& event : copied) destTrack->insert(std::move(event));
    return noErr;
}

OSStatus MusicTrackMerge(MusicTrack sourceTrack, MusicTimeStamp sourceStartTime, MusicTimeStamp sourceEndTime,
                         MusicTrack destTrack, MusicTimeStamp destInsertTime) {
    if (const OSStatus status = checkSpan(sourceTrack, sourceStartTime, sourceEndTime, destTrack, destInsertTime))
        return status;
    PairGuard both(sourceTrack->sequence->lock, destTrack->sequence->lock);
    // `span` returns separate copies, so merging a track into itself does not walk the list being
    // inserted into. Merged events follow existing ones at the same time.
    for (auto& event : span(sourceTrack, sourceStartTime, sourceEndTime, destInsertTime))
        destTrack->insert(std::move(event));
    return noErr;
}

OSStatus MusicTrackSetDestNode(MusicTrack track, AUNode node) {
    if (track == nullptr) return kMusicSequenceErr_Param;
    Guard guard(track->sequence->lock);
    track->destNode = node;
    // A track has one destination at a time, with 0 meaning none, so setting either kind clears
    // the other.
    track->destEndpoint = 0;
    return noErr;
}

OSStatus MusicTrackSetDestMIDIEndpoint(MusicTrack track, MIDIEndpointRef endpoint) {
    if (track == nullptr) return kMusicSequenceErr_Param;
    Guard guard(track->sequence->lock);
    track->destEndpoint = endpoint;
    track->destNode = 0;
    return noErr;
}

OSStatus MusicTrackGetDestNode(MusicTrack track, AUNode* outNode) {
    if (track == nullptr || outNode == nullptr) return kMusicSequenceErr_Param;
    *outNode = track->destNode;
    // The output is written even on this failure, so the caller then sees node 0.
    return track->destNode != 0 ? noErr : kAudioToolboxErr_IllegalTrackDestination;
}

OSStatus MusicTrackGetDestMIDIEndpoint(MusicTrack track, MIDIEndpointRef* outEndpoint) {
    if (track == nullptr || outEndpoint == nullptr) return kMusicSequenceErr_Param;
    *outEndpoint = track->destEndpoint;
    return track->destEndpoint != 0 ? noErr : kAudioToolboxErr_IllegalTrackDestination;
}

// Iterators.

struct OpaqueMusicEventIterator {
    // Borrowed, not owned: disposing of the iterator leaves the track alone.
    MusicTrack track;
    // Runs from 0 to the number of events, where that last value means past the end. An index
    // survives the list reallocating, but after an insertion or removal before it, it names a
    // different event.
    std::size_t index = 0;
};

OSStatus NewMusicEventIterator(MusicTrack track, MusicEventIterator* outIterator) {
    if (track == nullptr || outIterator == nullptr) return kMusicSequenceErr_Param;
    *outIterator = new OpaqueMusicEventIterator{track, 0};
    return noErr;
}

OSStatus DisposeMusicEventIterator(MusicEventIterator iterator) {
    if (iterator == nullptr) return kMusicSequenceErr_Param;
    delete iterator;
    return noErr;
}

OSStatus MusicEventIteratorSeek(MusicEventIterator iterator, MusicTimeStamp timeStamp) {
    if (iterator == nullptr) return kMusicSequenceErr_Param;
    const auto& events = iterator->track->events;
    // A time after the last event leaves the iterator past the end and still returns success, so
    // callers check for a current event before reading.
    const auto at = std::lower_bound(events.begin(), events.end(), timeStamp,
                                     [](const MusicSequenceEvent& e, MusicTimeStamp t) { return e.time < t; });
    iterator->index = static_cast<std::size_t>(at - events.begin());
    return noErr;
}

OSStatus MusicEventIteratorNextEvent(MusicEventIterator iterator) {
    if (iterator == nullptr) return kMusicSequenceErr_Param;
    // Stepping off the last event succeeds and leaves the iterator past the end; only the call
    // after that reports the end of the track.
    if (iterator->index >= iterator->track->events.size()) return kAudioToolboxErr_EndOfTrack;
    ++iterator->index;
    return noErr;
}

OSStatus MusicEventIteratorPreviousEvent(MusicEventIterator iterator) {
    if (iterator == nullptr) return kMusicSequenceErr_Param;
    if (iterator->index == 0) return kAudioToolboxErr_StartOfTrack;
    // From past the end this steps onto the last event: in a track of three, index 3 becomes 2.
    // The `min` brings back an index left too high when events were removed by other means.
    iterator->index = std::min(iterator->index, iterator->track->events.size()) - 1;
    return noErr;
}

OSStatus MusicEventIteratorGetEventInfo(MusicEventIterator iterator, MusicTimeStamp* outTimeStamp,
                                        MusicEventType* outEventType, const void** outEventData,
                                        std::uint32_t* outEventDataSize) {
    if (iterator == nullptr) return kMusicSequenceErr_Param;
    if (iterator->index >= iterator->track->events.size()) return kAudioToolboxErr_EndOfTrack;
    const auto& event = iterator->track->events[iterator->index];
    // Each output is optional. The data pointer leads into the track's own payload, with no copy
    // made.
    if (outTimeStamp) *outTimeStamp = event.time;
    if (outEventType) *outEventType = event.type;
    if (outEventData) *outEventData = event.payload.data();
    if (outEventDataSize) *outEventDataSize = static_cast<std::uint32_t>(event.payload.size());
    return noErr;
}

OSStatus MusicEventIteratorSetEventInfo(MusicEventIterator iterator, MusicEventType eventType, const void* eventData) {
    if (iterator == nullptr || eventData == nullptr) return kMusicSequenceErr_Param;
    if (iterator->index >= iterator->track->events.size()) return kAudioToolboxErr_EndOfTrack;
    auto& event = iterator->track->events[iterator->index];
    // The type cannot change, since the payload's layout depends on it.
    if (event.type != eventType || musicEventPayloadSize(eventType, eventData) == 0)
        return kAudioToolboxErr_InvalidEventType;
    Guard guard(iterator->track->sequence->lock);
    // Goes through `eventOf` so that replaced data gets the same masking as new data. The time is
    // kept, so the event need not move in the list.
    event.payload = eventOf(event.time, eventType, eventData).payload;
    // Lengthening a note can extend the track, but shortening one does not shrink it.
    iterator->track->length = std::max(iterator->track->length, event.end());
    return noErr;
}

OSStatus MusicEventIteratorDeleteEvent(MusicEventIterator iterator) {
    if (iterator == nullptr) return kMusicSequenceErr_Param;
    auto& events = iterator->track->events;
    if (iterator->index >= events.size()) return kAudioToolboxErr_EndOfTrack;
    Guard guard(iterator->track->sequence->lock);
    // The index stays put and so names the following event, or past the end if the last one was
    // deleted. A loop that deletes should not also step forward. The track length is unchanged.
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(iterator->index));
    return noErr;
}

OSStatus MusicEventIteratorHasPreviousEvent(MusicEventIterator iterator, bool* outHasPrevEvent) {
    if (iterator == nullptr || outHasPrevEvent == nullptr) return kMusicSequenceErr_Param;
    *outHasPrevEvent = iterator->index > 0 && !iterator->track->events.empty();
    return noErr;
}

OSStatus MusicEventIteratorHasNextEvent(MusicEventIterator iterator, bool* outHasNextEvent) {
    if (iterator == nullptr || outHasNextEvent == nullptr) return kMusicSequenceErr_Param;
    *outHasNextEvent = iterator->index + 1 < iterator->track->events.size();
    return noErr;
}

OSStatus MusicEventIteratorHasCurrentEvent(MusicEventIterator iterator, bool* outHasCurEvent) {
    if (iterator == nullptr || outHasCurEvent == nullptr) return kMusicSequenceErr_Param;
    *outHasCurEvent = iterator->index < iterator->track->events.size();
    return noErr;
}
