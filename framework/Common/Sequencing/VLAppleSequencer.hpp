#pragma once

// A music sequence and its player: loads standard MIDI files into tracks wrapped as
// `VLMusicTrack`, merges other files' notes into new tracks, exports the sequence as a
// MIDI file, drives the player, reports position and length as durations, loops every
// track, rounds the position to a grid, and reads and writes the tempo track.
// Control thread; one instance is used from one thread at a time.

#include "framework/Common/Sequencing/VLDuration.hpp"
#include "framework/Common/Sequencing/VLTimeSignature.hpp"

#include "platform/audiotoolbox/MusicPlayer.hpp"
#include "platform/audiotoolbox/MusicSequence.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VLMusicTrack;

class VLAppleSequencer : public std::enable_shared_from_this<VLAppleSequencer> {
public:
    VLAppleSequencer();
    virtual ~VLAppleSequencer();
    VLAppleSequencer(const VLAppleSequencer&) = delete;
    VLAppleSequencer& operator=(const VLAppleSequencer&) = delete;

    // A sequencer with the resource `filename`.mid loaded, or the file at `url`.
    static std::shared_ptr<VLAppleSequencer> withFilename(const std::string& filename);
    static std::shared_ptr<VLAppleSequencer> fromURL(const std::filesystem::path& url);

    std::optional<MusicSequence> sequence;
    void* sequencePointer = nullptr;
    std::vector<std::shared_ptr<VLMusicTrack>> tracks;
    bool loopEnabled() const { return loopEnabled_; }

    // Transport.
    virtual void preroll();
    virtual void play();
    virtual void stop();
    virtual void rewind();
    virtual void setTime(double time);
    virtual bool isPlaying() const;
    virtual void setRate(double rate);
    virtual double rate() const;

    // Length and looping.
    virtual VLDuration length() const;
    virtual void setLength(const VLDuration& length);
    virtual void setLoopInfo(const VLDuration& duration, int numberOfLoops);
    virtual void enableLooping();
    virtual void enableLooping(const VLDuration& loopLength);
    virtual void disableLooping();
    virtual void toggleLoop();

    // Positions.
    virtual VLDuration currentPosition() const;
    virtual VLDuration currentRelativePosition() const;
    virtual VLDuration previousQuantizedPosition(double quantizationInBeats) const;
    virtual VLDuration nextQuantizedPosition(double quantizationInBeats) const;
    virtual VLDuration nearestQuantizedPosition(double quantizationInBeats) const;

    // Tracks.
    virtual int trackCount() const;
    virtual std::shared_ptr<VLMusicTrack> newTrack(const std::string& name = "Unnamed");
    virtual void deleteTrack(int trackIndex);
    virtual void clearRange(const VLDuration& start, const VLDuration& duration);
    virtual void setGlobalMIDIOutput(MIDIEndpointRef midiEndpoint);

    // MIDI files. A file that fails to load leaves the tracks as they were.
    virtual void loadMIDIFile(const std::string& filename);
    virtual void loadMIDIFile(const std::filesystem::path& url);
    virtual void addMIDIFileTracks(const std::string& filename, bool useExistingSequencerLength = true);
    virtual void addMIDIFileTracks(const std::filesystem::path& url, bool useExistingSequencerLength = true);
    // A standard MIDI file of the sequence at 480 ticks per quarter.
    virtual std::optional<std::vector<std::uint8_t>> genData() const;
    // Writes the sequence's listing to the platform log.
    virtual void debug() const;

    // Tempo and time signatures.
    virtual double tempo() const;
    virtual void setTempo(double bpm);
    virtual void addTempoEventAt(double tempo, const VLDuration& position);
    virtual std::vector<std::pair<double, double>> allTempoEvents() const;
    virtual double getTempo(double at) const;
    virtual std::vector<std::pair<double, VLTimeSignature>> allTimeSignatureEvents() const;
    virtual VLTimeSignature getTimeSignature(double at) const;
    virtual void addTimeSignatureEvent(double at, const VLTimeSignature& timeSignature,
                                       std::uint8_t ticksPerMetronomeClick = 24,
                                       std::uint8_t thirtySecondNotesPerQuarter = 8,
                                       bool clearExistingEvents = true);
    virtual std::uint32_t timeResolution() const;
    virtual VLDuration duration(double seconds) const;
    virtual double seconds(const VLDuration& duration) const;

private:
    void initTracks();
    void removeTracks();
    void addMusicTrackNoteData(const VLAppleSequencer& other, bool useExistingSequencerLength);
    std::vector<VLDuration> quantizedPositionPair(double quantizationInBeats) const;
    std::optional<MusicTrack> tempoTrack() const;
    void deleteTempoTrackEvents(MusicEventType type, std::optional<std::uint8_t> firstByte);

    std::optional<MusicPlayer> musicPlayer_;
    bool loopEnabled_ = false;
};
