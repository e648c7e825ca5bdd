#pragma once

// The framework's handle on one track of a music sequence: writes notes and channel
// events into it, removes events by type, note or span, sets its length, loop and
// destination, reads its notes back, copies and merges it, and restores the content it
// had when the handle was made. Positions and durations use their beats only.
// Control thread; one instance is used from one thread at a time.

#include "framework/Common/Sequencing/VLDuration.hpp"
#include "framework/Common/Sequencing/VLMIDINoteData.hpp"

#include "platform/audiotoolbox/MusicSequence.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLAppleSequencer;

// One event of a track as the event walk reports it; `data` is a copy of its payload.
struct AppleMIDIEvent {
    double time = 0;
    MusicEventType type = 0;
    std::vector<std::uint8_t> data;
    std::uint32_t dataSize = 0;
};

// A program change read out of a track.
struct MIDIProgramChangeEvent {
    double time = 0;
    std::uint8_t channel = 0;
    std::uint8_t number = 0;
};

// Walks a track's events from first to last, handing each one's time, type, payload and
// size to `handler` together with the iterator. A handler that deletes the current event
// through the iterator returns true, so the walk does not step on. Logs "Unable to create
// iterator" when no iterator can be made.
using MusicTrackEventHandler = std::function<bool(MusicEventIterator iterator, MusicTimeStamp time,
                                                  MusicEventType type, const void* data, std::uint32_t size)>;
void iterateMusicTrack(MusicTrack track, const MusicTrackEventHandler& handler);

class VLMusicTrack : public std::enable_shared_from_this<VLMusicTrack> {
public:
    // Two new tracks (live and initial content) in a new hidden sequencer; the live one
    // carries a track-name event.
    explicit VLMusicTrack(const std::string& name = "Unnamed");
    // Wraps an existing track and names it; its content is copied into a hidden sequencer.
    VLMusicTrack(MusicTrack musicTrack, const std::string& name);
    // Wraps an existing track of `sequencer` without naming it. The initial-content copy
    // lives in a hidden sequencer of its own, so the played sequence holds no second copy.
    VLMusicTrack(MusicTrack musicTrack, std::shared_ptr<VLAppleSequencer> sequencer);
    virtual ~VLMusicTrack() = default;

    std::optional<MusicTrack> internalMusicTrack;
    std::optional<MusicTrack> initMusicTrack;
    std::string name = "Unnamed";
    std::shared_ptr<VLAppleSequencer> sequencer;
    void* trackPointer = nullptr;
    void* initTrackPointer = nullptr;

    // Lengths in beats of the live track and of the copy; 0 without one.
    virtual double length() const;
    virtual double initLength() const;
    virtual bool isEmpty() const;
    bool isNotEmpty() const { return !isEmpty(); }

    virtual void setNodeOutput(AUNode node);
    virtual void setMIDIOutput(MIDIEndpointRef endpoint);
    virtual void setLoopInfo(const VLDuration& duration, int numberOfLoops);
    // Sets the length and shortens every note that would sound past it.
    virtual void setLength(const VLDuration& duration);
    // Sets the length only.
    virtual void setLengthSoft(const VLDuration& duration);

    virtual void clear();
    virtual void clearMetaEvents();
    virtual void clearSysExEvents();
    virtual void clearHelper(MusicEventType eventType, const std::string& from);
    virtual void clearNote(std::uint8_t noteNumber);
    virtual void clearRange(const VLDuration& start, const VLDuration& duration);

    virtual void add(std::uint8_t noteNumber, std::uint8_t velocity, const VLDuration& position,
                     const VLDuration& duration, std::uint8_t channel = 0);
    virtual void add(const VLMIDINoteData& midiNoteData);
    // Replaces the notes of the span from 0 to `length`; other events stay.
    virtual void replaceMIDINoteData(const std::vector<VLMIDINoteData>& noteData);
    virtual void addController(std::uint8_t controller, std::uint8_t value, const VLDuration& position,
                               std::uint8_t channel = 0);
    virtual void addAftertouch(std::uint8_t noteNumber, std::uint8_t pressure, const VLDuration& position,
                               std::uint8_t channel = 0);
    virtual void addChannelAftertouch(std::uint8_t pressure, const VLDuration& position, std::uint8_t channel = 0);
    virtual void addSysEx(const std::vector<std::uint8_t>& data, const VLDuration& position);
    virtual void addPitchBend(int value, const VLDuration& position, std::uint8_t channel = 0);
    virtual void resetPitchBend(const VLDuration& position, std::uint8_t channel = 0);

    virtual std::vector<VLMIDINoteData> getMIDINoteData() const;
    virtual void copyAndMergeTo(VLMusicTrack& musicTrack) const;
    virtual std::shared_ptr<VLMusicTrack> copyOf() const;
    virtual void resetToInit();

    // Event lists and the debug listing.
    std::optional<std::vector<AppleMIDIEvent>> eventData() const { return getRawEventData(std::nullopt); }
    std::optional<std::vector<AppleMIDIEvent>> noteData() const {
        return getRawEventData(kMusicEventType_MIDINoteMessage);
    }
    std::vector<MIDIProgramChangeEvent> programChangeEvents() const;
    // One log line per event.
    void debug() const;

private:
    std::optional<std::vector<AppleMIDIEvent>> getRawEventData(std::optional<MusicEventType> type) const;
    void nameTrack(MusicTrack track);
    void addChannelEvent(std::uint8_t kind, std::uint8_t data1, std::uint8_t data2, const VLDuration& position,
                         std::uint8_t channel);
    void deleteWhere(const std::function<bool(MusicTimeStamp, MusicEventType, const void*)>& matches,
                     const std::string& from);
    void snapshot(MusicTrack live);

    // Keeps the initial-content copy apart from the played sequence for the third initialiser.
    std::shared_ptr<VLAppleSequencer> snapshotSequencer_;
};
