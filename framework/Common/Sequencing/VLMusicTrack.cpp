/*
 * Wraps one live track of a music sequence and edits its notes, channel messages, meta events and
 * length, all timed in beats. A second track holds the state resetToInit returns to; the
 * constructors that take an existing track fill it by merging the live one into it. Selective
 * deletions run through deleteWhere and iterateMusicTrack, while deletions by time range and
 * copies use the platform's range calls. Those ranges often end at length(), so the track length
 * has to be right before them.
 */
#include "framework/Common/Sequencing/VLMusicTrack.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Sequencing/VLAppleSequencer.hpp"

#include <cstring>

namespace {

// Null when there is no sequencer or no sequence. The new track belongs to that sequence and is
// valid only as long as it is.
MusicTrack newTrackIn(const std::shared_ptr<VLAppleSequencer>& sequencer) {
    MusicTrack track = nullptr;
    if (sequencer && sequencer->sequence) MusicSequenceNewTrack(*sequencer->sequence, &track);
    return track;
}

// A missing track, like a failed property read, counts as length 0.
double trackLength(const std::optional<MusicTrack>& track) {
    if (!track) return 0;
    double length = 0;
    std::uint32_t size = sizeof length;
    MusicTrackGetProperty(*track, kSequenceTrackProperty_TrackLength, &length, &size);
    return length;
}

void setTrackLength(MusicTrack track, double beats) {
    MusicTrackSetProperty(track, kSequenceTrackProperty_TrackLength, &beats, sizeof beats);
}

} // namespace

// Visits the events in time order. The handler returns true only when it deleted the current
// event, because the iterator then already stands on the next one: deleting A from A, B, C leaves
// it on B. True without a deletion would visit the same event forever, and false after one would
// skip an event.
void iterateMusicTrack(MusicTrack track, const MusicTrackEventHandler& handler) {
    MusicEventIterator iterator = nullptr;
    if (NewMusicEventIterator(track, &iterator) != noErr || iterator == nullptr) {
        VLLog("Unable to create iterator");
        return;
    }
    for (bool has = false; MusicEventIteratorHasCurrentEvent(iterator, &has) == noErr && has;) {
        // Reset on each pass, so a failed info call cannot show the handler the previous event's
        // data.
        MusicTimeStamp time = 0;
        MusicEventType type = 0;
        const void* data = nullptr;
        std::uint32_t size = 0;
        MusicEventIteratorGetEventInfo(iterator, &time, &type, &data, &size);
        if (!handler(iterator, time, type, data, size)) MusicEventIteratorNextEvent(iterator);
    }
    DisposeMusicEventIterator(iterator);
}

// Creates both tracks in a sequence of its own. Only the live one gets a name event; the initial
// one starts out empty.
VLMusicTrack::VLMusicTrack(const std::string& name) : name(name), sequencer(std::make_shared<VLAppleSequencer>()) {
    MusicTrack live = newTrackIn(sequencer);
    MusicTrack copy = newTrackIn(sequencer);
    if (live) internalMusicTrack = live;
    if (copy) initMusicTrack = copy;
    trackPointer = live;
    initTrackPointer = copy;
    if (live) nameTrack(live);
}

VLMusicTrack::VLMusicTrack(MusicTrack musicTrack, const std::string& name)
    : name(name), sequencer(std::make_shared<VLAppleSequencer>()) {
    internalMusicTrack = musicTrack;
    trackPointer = musicTrack;
    // Named before the snapshot, so the copy is taken from the already named track.
    nameTrack(musicTrack);
    snapshot(musicTrack);
}

// The snapshot goes into a separate sequencer, since a second track in the caller's sequence would
// become part of that sequence. No name event is written here.
VLMusicTrack::VLMusicTrack(MusicTrack musicTrack, std::shared_ptr<VLAppleSequencer> sequencer)
    : sequencer(std::move(sequencer)), snapshotSequencer_(std::make_shared<VLAppleSequencer>()) {
    internalMusicTrack = musicTrack;
    trackPointer = musicTrack;
    snapshot(musicTrack);
}

void VLMusicTrack::snapshot(MusicTrack live) {
    MusicTrack copy = newTrackIn(snapshotSequencer_ ? snapshotSequencer_ : sequencer);
    // Without a copy `initMusicTrack` stays unset, and resetToInit then only clears the live
    // track.
    if (!copy) return;
    initMusicTrack = copy;
    initTrackPointer = copy;
    MusicTrackMerge(live, 0, length(), copy, 0);
    // The merge carries events, not the length, so trailing silence needs this: a 4-beat track
    // whose last note ends at beat 3 stays 4 beats long.
    setTrackLength(copy, length());
}

// Writes a meta event of type 3, the track name in standard MIDI files. The length field counts
// the name's bytes without a terminator, so "Bass" stores 4.
void VLMusicTrack::nameTrack(MusicTrack track) {
    std::vector<std::uint8_t> record(kMIDIMetaEventHeaderSize + name.size(), 0);
    const auto length = static_cast<std::uint32_t>(name.size());
    record[0] = 3;
    std::memcpy(record.data() + 4, &length, sizeof length);
    std::memcpy(record.data() + kMIDIMetaEventHeaderSize, name.data(), name.size());
    if (MusicTrackNewMetaEvent(track, 0, reinterpret_cast<const MIDIMetaEvent*>(record.data())) != noErr)
        VLLog("Unable to name Track");
}

double VLMusicTrack::length() const { return trackLength(internalMusicTrack); }

double VLMusicTrack::initLength() const { return trackLength(initMusicTrack); }

// Any event counts, so a track holding nothing but its name event is not empty. A missing track or
// iterator reads as empty.
bool VLMusicTrack::isEmpty() const {
    if (!internalMusicTrack) {
        VLLog("internalMusicTrack does not exist");
        return true;
    }
    MusicEventIterator iterator = nullptr;
    if (NewMusicEventIterator(*internalMusicTrack, &iterator) != noErr || iterator == nullptr) {
        VLLog("Unable to create iterator in isEmpty");
        return true;
    }
    bool has = false;
    MusicEventIteratorHasCurrentEvent(iterator, &has);
    DisposeMusicEventIterator(iterator);
    return !has;
}

void VLMusicTrack::setNodeOutput(AUNode node) {
    if (internalMusicTrack) MusicTrackSetDestNode(*internalMusicTrack, node);
}

void VLMusicTrack::setMIDIOutput(MIDIEndpointRef endpoint) {
    if (internalMusicTrack) MusicTrackSetDestMIDIEndpoint(*internalMusicTrack, endpoint);
}

void VLMusicTrack::setLoopInfo(const VLDuration& duration, int numberOfLoops) {
    if (!internalMusicTrack) return;
    const MusicTrackLoopInfo info{duration.beats, static_cast<std::int32_t>(numberOfLoops)};
    MusicTrackSetProperty(*internalMusicTrack, kSequenceTrackProperty_LoopInfo, &info, sizeof info);
}

// Changes the length property alone; notes that sound past the new end are not shortened, as they
// are in setLength.
void VLMusicTrack::setLengthSoft(const VLDuration& duration) {
    if (internalMusicTrack) setTrackLength(*internalMusicTrack, duration.beats);
}

// Sets the length and cuts notes at the new end. The range from 0 to `end` is copied to a scratch
// track in a temporary sequence, the live track is cleared, the range is copied back, and notes
// reaching past the end are shortened. Each return after the sequence is created has to dispose of
// it.
void VLMusicTrack::setLength(const VLDuration& duration) {
    const double end = duration.beats;
    MusicSequence temporary = nullptr;
    if (NewMusicSequence(&temporary) != noErr || temporary == nullptr) {
        VLLog("Unable to create temp sequence in setLength");
        return;
    }
    MusicTrack scratch = nullptr;
    MusicSequenceNewTrack(temporary, &scratch);
    if (!scratch || !internalMusicTrack) {
        VLLog("internalMusicTrack does not exist");
        DisposeMusicSequence(temporary);
        return;
    }
    MusicTrack live = *internalMusicTrack;
    setTrackLength(live, end);
    // With no events there is nothing to copy or cut, so setting the length is enough.
    if (!isNotEmpty()) {
        setTrackLength(live, end);
        MusicSequenceDisposeTrack(temporary, scratch);
        DisposeMusicSequence(temporary);
        return;
    }
    MusicTrackCopyInsert(live, 0, end, scratch, 0);
    // length() already reads `end` here, so this clears the same range that was just copied out.
    // Without it the insertion below would double the events.
    clear();
    setTrackLength(live, end);
    MusicTrackCopyInsert(scratch, 0, end, live, 0);
    // Written again after the clear and after the insertion, so that neither step leaves a
    // different length behind.
    setTrackLength(live, end);
    iterateMusicTrack(live, [&](MusicEventIterator iterator, MusicTimeStamp time, MusicEventType type,
                                const void* data, std::uint32_t) {
        if (type != kMusicEventType_MIDINoteMessage) return false;
        MIDINoteMessage note;
        std::memcpy(&note, data, sizeof note);
        if (end < time + static_cast<double>(note.duration)) {
            note.releaseVelocity = 0;
            // With an end of 4, a note at beat 3 lasting 2 beats is cut to 1. The start time
            // stays, and since the event is rewritten and not deleted, the handler returns false.
            note.duration = static_cast<float>(end - time);
            MusicEventIteratorSetEventInfo(iterator, kMusicEventType_MIDINoteMessage, &note);
        }
        return false;
    });
    setTrackLength(live, end);
    MusicSequenceDisposeTrack(temporary, scratch);
    DisposeMusicSequence(temporary);
}

// Deletes each event that `matches` accepts. Events without data are never passed to it, so
// predicates may read the data pointer unchecked.
void VLMusicTrack::deleteWhere(const std::function<bool(MusicTimeStamp, MusicEventType, const void*)>& matches,
                               const std::string& from) {
    if (!internalMusicTrack) {
        VLLog("internalMusicTrack does not exist");
        return;
    }
    // Opened only to test that an iterator can be made, so that a failure is logged under the name
    // of the calling method.
    MusicEventIterator probe = nullptr;
    if (NewMusicEventIterator(*internalMusicTrack, &probe) != noErr || probe == nullptr) {
        VLLog("Unable to create iterator in " + from);
        return;
    }
    DisposeMusicEventIterator(probe);
    iterateMusicTrack(*internalMusicTrack,
                      [&](MusicEventIterator iterator, MusicTimeStamp time, MusicEventType type,
                          const void* data, std::uint32_t) {
                          if (data == nullptr || !matches(time, type, data)) return false;
                          MusicEventIteratorDeleteEvent(iterator);
                          return true;
                      });
}

void VLMusicTrack::clearHelper(MusicEventType eventType, const std::string& from) {
    deleteWhere([&](MusicTimeStamp, MusicEventType type, const void*) { return type == eventType; }, from);
}

void VLMusicTrack::clearMetaEvents() { clearHelper(kMusicEventType_Meta, "clearMetaEvents"); }

void VLMusicTrack::clearSysExEvents() { clearHelper(kMusicEventType_MIDIRawData, "clearSysExEvents"); }

void VLMusicTrack::clear() {
    // Meta events are removed one by one wherever they lie, while the range call below reaches
    // from 0 to length() only. A track that held nothing else is empty by then and skips that
    // call.
    clearMetaEvents();
    if (internalMusicTrack && isNotEmpty()) MusicTrackClear(*internalMusicTrack, 0, length());
}

void VLMusicTrack::clearNote(std::uint8_t noteNumber) {
    deleteWhere(
        [&](MusicTimeStamp, MusicEventType type, const void* data) {
            // Byte 1 of a note message is the note number, after the channel in byte 0. The
            // channel is not compared, so the note goes on all channels.
            return type == kMusicEventType_MIDINoteMessage && static_cast<const std::uint8_t*>(data)[1] == noteNumber;
        },
        "clearNote");
}

void VLMusicTrack::clearRange(const VLDuration& start, const VLDuration& duration) {
    if (!internalMusicTrack) {
        VLLog("internalMusicTrack does not exist");
        return;
    }
    // The platform call takes an end, not a length: start 4 with duration 2 clears from beat 4 to
    // beat 6.
    if (isNotEmpty()) MusicTrackClear(*internalMusicTrack, start.beats, start.beats + duration.beats);
}

void VLMusicTrack::add(std::uint8_t noteNumber, std::uint8_t velocity, const VLDuration& position,
                       const VLDuration& duration, std::uint8_t channel) {
    if (!internalMusicTrack) {
        VLLog("internalMusicTrack does not exist");
        return;
    }
    // The fourth field is the release velocity. The duration is narrowed to float, the width the
    // platform's note message uses.
    const MIDINoteMessage note{channel, noteNumber, velocity, 0, static_cast<float>(duration.beats)};
    MusicTrackNewMIDINoteEvent(*internalMusicTrack, position.beats, &note);
}

void VLMusicTrack::add(const VLMIDINoteData& data) {
    add(data.noteNumber, data.velocity, data.position, data.duration, data.channel);
}

void VLMusicTrack::replaceMIDINoteData(const std::vector<VLMIDINoteData>& noteData) {
    // Read once up front, so the range being replaced stays fixed while notes are deleted.
    const double end = length();
    deleteWhere(
        [&](MusicTimeStamp time, MusicEventType type, const void*) {
            return type == kMusicEventType_MIDINoteMessage && time >= 0 && time < end;
        },
        "replaceMIDINoteData");
    // New notes go in at their own positions, even beyond the replaced range. An empty list just
    // removes the old notes.
    for (const auto& note : noteData) add(note);
}

void VLMusicTrack::addChannelEvent(std::uint8_t kind, std::uint8_t data1, std::uint8_t data2,
                                   const VLDuration& position, std::uint8_t channel) {
    if (!internalMusicTrack) {
        VLLog("internalMusicTrack does not exist");
        return;
    }
    // The status byte joins the message kind in the high four bits with the channel in the low
    // four: 0xB0 on channel 2 gives 0xB2. The mask wraps larger channels, so 17 becomes 1 and
    // cannot alter the kind.
    const MIDIChannelMessage message{static_cast<std::uint8_t>(kind | (channel & 0x0F)), data1, data2, 0};
    MusicTrackNewMIDIChannelEvent(*internalMusicTrack, position.beats, &message);
}

void VLMusicTrack::addController(std::uint8_t controller, std::uint8_t value, const VLDuration& position,
                                 std::uint8_t channel) {
    addChannelEvent(0xB0, controller, value, position, channel);
}

void VLMusicTrack::addAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, const VLDuration& position,
                                 std::uint8_t channel) {
    addChannelEvent(0xA0, noteNumber, pressure, position, channel);
}

void VLMusicTrack::addChannelAftertouch(std::uint8_t pressure, const VLDuration& position, std::uint8_t channel) {
    // This message has a single data byte, so the second is passed as 0.
    addChannelEvent(0xD0, pressure, 0, position, channel);
}

// Splits a 14-bit value into two 7-bit bytes, low part first: 8192 gives 0 and 64. Bits above the
// fourteenth are dropped, so 16384 would wrap to 0; callers should stay within 0 to 16383.
void VLMusicTrack::addPitchBend(int value, const VLDuration& position, std::uint8_t channel) {
    const auto bits = static_cast<std::uint32_t>(value);
    addChannelEvent(0xE0, static_cast<std::uint8_t>(bits & 0x7F), static_cast<std::uint8_t>((bits >> 7) & 0x7F),
                    position, channel);
}

void VLMusicTrack::resetPitchBend(const VLDuration& position, std::uint8_t channel) {
    // 8192 is the middle of the 14-bit range, which means no bend.
    addPitchBend(8192, position, channel);
}

void VLMusicTrack::addSysEx(const std::vector<std::uint8_t>& data, const VLDuration& position) {
    if (!internalMusicTrack) {
        VLLog("internalMusicTrack does not exist");
        return;
    }
    // The record is a byte count followed by the bytes exactly as given; no start or end marker is
    // added.
    std::vector<std::uint8_t> record(kMIDIRawDataHeaderSize + data.size(), 0);
    const auto count = static_cast<std::uint32_t>(data.size());
    std::memcpy(record.data(), &count, sizeof count);
    // An empty vector may return a null pointer, which memcpy must not receive even for zero
    // bytes.
    if (!data.empty()) std::memcpy(record.data() + kMIDIRawDataHeaderSize, data.data(), data.size());
    if (MusicTrackNewMIDIRawDataEvent(*internalMusicTrack, position.beats,
                                      reinterpret_cast<const MIDIRawData*>(record.data())) != noErr)
        VLLog("Unable to insert raw midi data");
}

std::vector<VLMIDINoteData> VLMusicTrack::getMIDINoteData() const {
    std::vector<VLMIDINoteData> notes;
    if (!internalMusicTrack) return notes;
    iterateMusicTrack(*internalMusicTrack, [&](MusicEventIterator, MusicTimeStamp time, MusicEventType type,
                                               const void* data, std::uint32_t) {
        if (type != kMusicEventType_MIDINoteMessage) return false;
        if (data == nullptr) {
            VLLog("Problem with raw midi note message");
            return false;
        }
        MIDINoteMessage note;
        std::memcpy(&note, data, sizeof note);
        // The platform's times are beats, so the durations made here take the default tempo of 60;
        // only their beats describe the track.
        notes.push_back({note.note, note.velocity, note.channel, VLDuration(static_cast<double>(note.duration)),
                         VLDuration(time)});
        return false;
    });
    return notes;
}

// Adds this track's events from 0 to length() to the target, starting at beat 0. What the target
// already holds stays.
void VLMusicTrack::copyAndMergeTo(VLMusicTrack& musicTrack) const {
    if (!internalMusicTrack || !musicTrack.internalMusicTrack) {
        VLLog("internalMusicTrack does not exist");
        return;
    }
    MusicTrackMerge(*internalMusicTrack, 0, length(), *musicTrack.internalMusicTrack, 0);
}

std::shared_ptr<VLMusicTrack> VLMusicTrack::copyOf() const {
    // The copy lives in a sequence of its own and starts with an "Unnamed" name event. Only its
    // live track receives the events; its initial track stays empty.
    auto copy = std::make_shared<VLMusicTrack>("Unnamed");
    if (internalMusicTrack && copy->internalMusicTrack)
        MusicTrackMerge(*internalMusicTrack, 0, length(), *copy->internalMusicTrack, 0);
    return copy;
}

// Restores the snapshot taken at construction. The snapshot is only read from, so this can be
// repeated; without one the track is simply left cleared.
void VLMusicTrack::resetToInit() {
    const double remembered = initLength();
    clear();
    if (!initMusicTrack) return;
    // Must precede the merge, whose range ends at length(): if an 8-beat track was shortened to 4,
    // only the first 4 beats would come back otherwise.
    setLength(VLDuration(remembered));
    setTrackLength(*initMusicTrack, remembered);
    if (internalMusicTrack) MusicTrackMerge(*initMusicTrack, 0, length(), *internalMusicTrack, 0);
}
