#pragma once

// The storage behind the music-sequence handles, shared by the service's sources.

#include "platform/audiotoolbox/MusicSequence.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

// One timed event: its platform type and its payload record's bytes.
struct MusicSequenceEvent {
    MusicTimeStamp time = 0;
    MusicEventType type = kMusicEventType_NULL;
    std::vector<std::uint8_t> payload;

    // Where the event stops sounding: notes end after their duration, others at their time.
    MusicTimeStamp end() const;
};

struct OpaqueMusicTrack {
    MusicSequence sequence = nullptr;
    std::vector<MusicSequenceEvent> events; // time order, ties in insertion order
    MusicTimeStamp length = 0;
    MusicTrackLoopInfo loopInfo{0, 0};
    bool muted = false;
    AUNode destNode = 0;
    MIDIEndpointRef destEndpoint = 0;

    // Inserts after every event at or before `time`. Raises the length to the event's end.
    void insert(MusicSequenceEvent event);
};

struct OpaqueMusicSequence {
    std::unique_ptr<OpaqueMusicTrack> tempoTrack;
    std::vector<std::unique_ptr<OpaqueMusicTrack>> tracks;
    std::uint32_t timeResolution = 480;
    std::map<AUNode, struct ComponentInstanceRecord*> nodeUnits; // instrument units by node number
    // Held by every change to the sequence's tracks and by the player while it reads them.
    std::recursive_mutex lock;
};

// The payload size of a record of that type starting at `data`; 0 for an unknown type.
std::size_t musicEventPayloadSize(MusicEventType type, const void* data);
