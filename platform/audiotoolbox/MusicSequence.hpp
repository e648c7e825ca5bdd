#pragma once

// The platform's music-sequence service in its C shape: sequences of tracks of timed
// events, a tempo track, event iterators, span edits, beats and seconds through the
// tempo map, and standard MIDI file load and export.
//
// A track holds its events in time order (ties in insertion order). Spans are half-open,
// [start, end). Handles are owned by their sequence: a track lives until it is disposed
// or its sequence is; an iterator lives until it is disposed and must not outlive its
// track. One sequence is used from one thread at a time; the player reads it under the
// sequence's own lock.

#include "platform/foundation/OSStatus.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

using MusicTimeStamp = double; // beats
using MusicEventType = std::uint32_t;
using MusicSequenceFileTypeID = std::uint32_t;
using MusicSequenceFileFlags = std::uint32_t;
using MusicSequenceLoadFlags = std::uint32_t;
using AUNode = std::int32_t;
using MIDIEndpointRef = std::uint32_t;

struct OpaqueMusicSequence;
struct OpaqueMusicTrack;
struct OpaqueMusicEventIterator;
using MusicSequence = OpaqueMusicSequence*;
using MusicTrack = OpaqueMusicTrack*;
using MusicEventIterator = OpaqueMusicEventIterator*;

inline constexpr MusicEventType kMusicEventType_NULL = 0;
inline constexpr MusicEventType kMusicEventType_ExtendedNote = 1;
inline constexpr MusicEventType kMusicEventType_ExtendedTempo = 3;
inline constexpr MusicEventType kMusicEventType_User = 4;
inline constexpr MusicEventType kMusicEventType_Meta = 5;
inline constexpr MusicEventType kMusicEventType_MIDINoteMessage = 6;
inline constexpr MusicEventType kMusicEventType_MIDIChannelMessage = 7;
inline constexpr MusicEventType kMusicEventType_MIDIRawData = 8;

inline constexpr std::uint32_t kSequenceTrackProperty_LoopInfo = 0;
inline constexpr std::uint32_t kSequenceTrackProperty_OffsetTime = 1;
inline constexpr std::uint32_t kSequenceTrackProperty_MuteStatus = 2;
inline constexpr std::uint32_t kSequenceTrackProperty_SoloStatus = 3;
inline constexpr std::uint32_t kSequenceTrackProperty_TrackLength = 5;
inline constexpr std::uint32_t kSequenceTrackProperty_TimeResolution = 6;

inline constexpr MusicSequenceFileTypeID kMusicSequenceFile_AnyType = 0;
inline constexpr MusicSequenceFileTypeID kMusicSequenceFile_MIDIType = 0x6D696469; // 'midi'
inline constexpr MusicSequenceFileFlags kMusicSequenceFileFlags_Default = 0;
inline constexpr MusicSequenceFileFlags kMusicSequenceFileFlags_EraseFile = 1;

inline constexpr OSStatus kAudioToolboxErr_InvalidSequenceType = -10846;
inline constexpr OSStatus kAudioToolboxErr_TrackIndexError = -10859;
inline constexpr OSStatus kAudioToolboxErr_TrackNotFound = -10858;
inline constexpr OSStatus kAudioToolboxErr_EndOfTrack = -10857;
inline constexpr OSStatus kAudioToolboxErr_StartOfTrack = -10856;
inline constexpr OSStatus kAudioToolboxErr_IllegalTrackDestination = -10855;
inline constexpr OSStatus kAudioToolboxErr_NoSequence = -10854;
inline constexpr OSStatus kAudioToolboxErr_InvalidEventType = -10853;
inline constexpr OSStatus kAudioToolboxErr_InvalidPlayerState = -10852;
inline constexpr OSStatus kMusicSequenceErr_Param = -50;
inline constexpr OSStatus kMusicSequenceErr_FileNotFound = -43;
inline constexpr OSStatus kMusicSequenceErr_InvalidFile = 0x6474613F; // 'dta?': not a readable MIDI file

// Event payloads, laid out as the platform publishes them.
struct MIDINoteMessage {
    std::uint8_t channel;
    std::uint8_t note;
    std::uint8_t velocity;
    std::uint8_t releaseVelocity;
    float duration; // beats
};

struct MIDIChannelMessage {
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::uint8_t reserved;
};

// Followed in memory by `dataLength` bytes starting at `data`.
struct MIDIMetaEvent {
    std::uint8_t metaEventType;
    std::uint8_t unused1;
    std::uint8_t unused2;
    std::uint8_t unused3;
    std::uint32_t dataLength;
    std::uint8_t data[1];
};

// Followed in memory by `length` bytes starting at `data`.
struct MIDIRawData {
    std::uint32_t length;
    std::uint8_t data[1];
};

struct ExtendedTempoEvent {
    double bpm;
};

struct MusicTrackLoopInfo {
    MusicTimeStamp loopDuration;
    std::int32_t numberOfLoops; // 0 loops without end
};

inline constexpr std::size_t kMIDIMetaEventHeaderSize = 8;  // bytes before `data`
inline constexpr std::size_t kMIDIRawDataHeaderSize = 4;    // bytes before `data`

// Sequences and tracks. Control thread.
OSStatus NewMusicSequence(MusicSequence* outSequence);
OSStatus DisposeMusicSequence(MusicSequence sequence);
OSStatus MusicSequenceNewTrack(MusicSequence sequence, MusicTrack* outTrack);
OSStatus MusicSequenceDisposeTrack(MusicSequence sequence, MusicTrack track);
// Tracks other than the tempo track.
OSStatus MusicSequenceGetTrackCount(MusicSequence sequence, std::uint32_t* outNumberOfTracks);
OSStatus MusicSequenceGetIndTrack(MusicSequence sequence, std::uint32_t trackIndex, MusicTrack* outTrack);
OSStatus MusicSequenceGetTempoTrack(MusicSequence sequence, MusicTrack* outTrack);
OSStatus MusicTrackGetSequence(MusicTrack track, MusicSequence* outSequence);

// Beats and seconds through the tempo track's tempo events; 120 BPM before the first one.
OSStatus MusicSequenceGetSecondsForBeats(MusicSequence sequence, MusicTimeStamp beats, double* outSeconds);
OSStatus MusicSequenceGetBeatsForSeconds(MusicSequence sequence, double seconds, MusicTimeStamp* outBeats);

// Events. Channels are masked to 4 bits and data bytes to 7. Control thread.
OSStatus MusicTrackNewMIDINoteEvent(MusicTrack track, MusicTimeStamp time, const MIDINoteMessage* message);
OSStatus MusicTrackNewMIDIChannelEvent(MusicTrack track, MusicTimeStamp time, const MIDIChannelMessage* message);
OSStatus MusicTrackNewMIDIRawDataEvent(MusicTrack track, MusicTimeStamp time, const MIDIRawData* rawData);
OSStatus MusicTrackNewMetaEvent(MusicTrack track, MusicTimeStamp time, const MIDIMetaEvent* metaEvent);
OSStatus MusicTrackNewExtendedTempoEvent(MusicTrack track, MusicTimeStamp time, double bpm);

// Properties: loop info, track length (beats, at least up to the end of the last event
// added since it was set), time resolution (the tempo track's, read only).
OSStatus MusicTrackGetProperty(MusicTrack track, std::uint32_t propertyID, void* outData, std::uint32_t* ioLength);
OSStatus MusicTrackSetProperty(MusicTrack track, std::uint32_t propertyID, const void* data, std::uint32_t length);

// Span edits over [start, end). Copy-insert moves the destination's events at or after
// `destInsertTime` later by the span's length; merge adds without moving.
OSStatus MusicTrackClear(MusicTrack track, MusicTimeStamp startTime, MusicTimeStamp endTime);
OSStatus MusicTrackCopyInsert(MusicTrack sourceTrack, MusicTimeStamp sourceStartTime, MusicTimeStamp sourceEndTime,
                              MusicTrack destTrack, MusicTimeStamp destInsertTime);
OSStatus MusicTrackMerge(MusicTrack sourceTrack, MusicTimeStamp sourceStartTime, MusicTimeStamp sourceEndTime,
                         MusicTrack destTrack, MusicTimeStamp destInsertTime);

// Where the player sends a track's events: a unit registered with
// `MusicTrackSetDestAudioUnit`'s node number, or a MIDI endpoint.
OSStatus MusicTrackSetDestNode(MusicTrack track, AUNode node);
OSStatus MusicTrackSetDestMIDIEndpoint(MusicTrack track, MIDIEndpointRef endpoint);
OSStatus MusicTrackGetDestNode(MusicTrack track, AUNode* outNode);
OSStatus MusicTrackGetDestMIDIEndpoint(MusicTrack track, MIDIEndpointRef* outEndpoint);

// Iterators: start on the first event; seeking goes to the first event at or after the
// time. Deleting leaves the iterator on the next event. Event data stays valid until the
// track changes. Control thread.
OSStatus NewMusicEventIterator(MusicTrack track, MusicEventIterator* outIterator);
OSStatus DisposeMusicEventIterator(MusicEventIterator iterator);
OSStatus MusicEventIteratorSeek(MusicEventIterator iterator, MusicTimeStamp timeStamp);
OSStatus MusicEventIteratorNextEvent(MusicEventIterator iterator);
OSStatus MusicEventIteratorPreviousEvent(MusicEventIterator iterator);
OSStatus MusicEventIteratorGetEventInfo(MusicEventIterator iterator, MusicTimeStamp* outTimeStamp,
                                        MusicEventType* outEventType, const void** outEventData,
                                        std::uint32_t* outEventDataSize);
// Replaces the current event's payload with one of the same type.
OSStatus MusicEventIteratorSetEventInfo(MusicEventIterator iterator, MusicEventType eventType, const void* eventData);
OSStatus MusicEventIteratorDeleteEvent(MusicEventIterator iterator);
OSStatus MusicEventIteratorHasPreviousEvent(MusicEventIterator iterator, bool* outHasPrevEvent);
OSStatus MusicEventIteratorHasNextEvent(MusicEventIterator iterator, bool* outHasNextEvent);
OSStatus MusicEventIteratorHasCurrentEvent(MusicEventIterator iterator, bool* outHasCurEvent);

// Standard MIDI files. Loading reads formats 0 and 1 with a ticks-per-quarter division
// (format 2 and frames-per-second divisions fail with kAudioToolboxErr_InvalidSequenceType,
// a damaged file with kMusicSequenceErr_InvalidFile); a failed load changes nothing.
// Tempo and time signatures go to the tempo track; note-on/off pairs become notes.
// Exporting writes format 1 at `resolution` ticks per quarter (480 when 0). Control thread.
OSStatus MusicSequenceFileLoad(MusicSequence sequence, const std::filesystem::path& fileURL,
                               MusicSequenceFileTypeID fileTypeHint, MusicSequenceLoadFlags flags);
OSStatus MusicSequenceFileLoadData(MusicSequence sequence, const std::vector<std::uint8_t>& data,
                                   MusicSequenceFileTypeID fileTypeHint, MusicSequenceLoadFlags flags);
OSStatus MusicSequenceFileCreateData(MusicSequence sequence, MusicSequenceFileTypeID fileType,
                                     MusicSequenceFileFlags flags, std::int16_t resolution,
                                     std::vector<std::uint8_t>* outData);

// Writes a listing of a music sequence (its handle) to the platform log. Control thread.
void CAShow(void* object);
