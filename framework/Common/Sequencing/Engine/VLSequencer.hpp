#pragma once

// A group of sequencer tracks, one per target instrument node, with one transport for all
// of them, and standard MIDI files spread over the tracks in order. Control thread.

#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"
#include "framework/Common/Sequencing/Engine/VLSequencerTrack.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class VLSequencer {
public:
    // One track per node, in order; without nodes the sequencer starts empty and logs it.
    explicit VLSequencer(const std::optional<std::vector<std::shared_ptr<VLNode>>>& targetNodes = std::nullopt);
    VLSequencer(const std::filesystem::path& url, const std::vector<std::shared_ptr<VLNode>>& targetNodes);
    virtual ~VLSequencer() = default;

    std::vector<std::shared_ptr<VLSequencerTrack>> tracks;

    // The first track's tempo (0 without tracks); setting writes every track.
    double tempo() const;
    void setTempo(double bpm);
    // The smallest track length (0 without tracks); setting writes every track.
    double length() const;
    void setLength(double beats);
    bool loopEnabled() const;
    void setLoopEnabled(bool enabled);
    bool isPlaying() const;

    virtual void play();
    virtual void playFromStart();
    virtual void playAfterDelay(double beats);
    virtual void stop();
    virtual void pause() { stop(); }
    virtual void rewind();
    virtual void seek(double to);
    virtual void clear();

    virtual void load(const std::filesystem::path& midiFileURL);
    virtual void load(const VLMIDIFile& midiFile);

    virtual void add(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double position,
                     double duration, int trackIndex);
    virtual void add(const VLMIDIEvent& event, double position, int trackIndex);

    virtual std::shared_ptr<VLSequencerTrack> getTrackFor(const std::shared_ptr<VLNode>& node) const;
    virtual std::shared_ptr<VLSequencerTrack> addTrack(const std::shared_ptr<VLNode>& node);

private:
    bool accepts(int trackIndex) const;
};
