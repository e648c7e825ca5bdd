#pragma once

// The node over one sequencer engine unit: registers and instantiates the unit, lets the
// engine pull it through the final mixer, names the instrument node that receives its
// messages, and offers the unit's operations in beats and framework MIDI values. Every
// operation does nothing (and every reading is 0 or false) without a unit. Control thread.

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/MIDI/VLMIDIEvent.hpp"
#include "framework/Common/MIDI/VLMIDIStatus.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Sequencing/Engine/VLSequencerEngine.hpp"

#include <memory>

class VLSequencerTrack : public VLNode, public VLComponent<VLSequencerTrack, VLSequencerEngine> {
public:
    static constexpr const char* kClassName = "VLSequencerTrack";
    // Instrument "sqcr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A track over a new unit, joining the final mixer's pending connections.
    static std::shared_ptr<VLSequencerTrack> create();
    static std::shared_ptr<VLSequencerTrack> create(const std::shared_ptr<VLNode>& targetNode);

    const std::shared_ptr<VLSequencerEngine>& internalAU() const noexcept { return internalAU_; }
    const std::shared_ptr<VLNode>& targetNode() const noexcept { return targetNode_; }
    // Stores the node and hands its unit to the engine (none when the node has no unit).
    virtual void setTarget(const std::shared_ptr<VLNode>& node);

    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);
    double length() const { return internalAU_ ? internalAU_->length() : 0; }
    void setLength(double beats) { if (internalAU_) internalAU_->setLength(beats); }
    double tempo() const { return internalAU_ ? internalAU_->tempo() : 0; }
    void setTempo(double bpm) { if (internalAU_) internalAU_->setTempo(bpm); }
    double maximumPlayCount() const { return internalAU_ ? internalAU_->maximumPlayCount() : 0; }
    void setMaximumPlayCount(double count) { if (internalAU_) internalAU_->setMaximumPlayCount(count); }
    bool seqEnabled() const { return internalAU_ && internalAU_->seqEnabled(); }
    void setSeqEnabled(bool enabled) { if (internalAU_) internalAU_->setSeqEnabled(enabled); }
    bool loopEnabled() const { return internalAU_ && internalAU_->loopEnabled(); }
    void setLoopEnabled(bool enabled) { if (internalAU_) internalAU_->setLoopEnabled(enabled); }
    bool isPlaying() const { return internalAU_ && internalAU_->isPlaying(); }
    double currentPosition() const { return internalAU_ ? internalAU_->currentPosition() : 0; }

    virtual void play();
    virtual void playFromStart();
    // Beat 0 sounds `beats` later.
    virtual void playAfterDelay(double beats);
    virtual void stop();
    virtual void rewind();
    virtual void seek(double to);

    // A note on `channel` (0 to 15) at `position` for `duration` beats.
    virtual void add(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double position,
                     double duration);
    virtual void add(VLMIDIStatus status, std::uint8_t data1, std::uint8_t data2, double position);
    // Three-byte channel messages only; others are dropped.
    virtual void add(const VLMIDIEvent& event, double position);
    virtual void removeEvent(double at);
    virtual void removeNote(double at);
    virtual void clear();
    virtual void stopPlayingNotes();

protected:
    VLSequencerTrack();

private:
    std::shared_ptr<VLSequencerEngine> internalAU_;
    std::shared_ptr<VLNode> targetNode_;
    double rampDuration_;
};
