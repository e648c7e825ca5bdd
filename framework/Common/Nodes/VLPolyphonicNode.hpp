#pragma once

#include "framework/Common/Nodes/VLNode.hpp"

#include <cstdint>
#include <memory>

class VLTuningTable;

// A node played by MIDI note number. Caller's thread (user interface, MIDI
// input or a host's render thread).
class VLPolyphonic {
public:
    virtual ~VLPolyphonic() = default;
    virtual void play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t channel) = 0;
    virtual void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                      double perNoteAdjustment) = 0;
    virtual void stop(std::uint8_t noteNumber) = 0;
};

// The base of playable nodes: note numbers become frequencies through one
// process-wide tuning table. Destroying it detaches its platform node.
class VLPolyphonicNode : public VLNode, public VLPolyphonic {
public:
    VLPolyphonicNode() = default;
    VLPolyphonicNode(std::shared_ptr<AVAudioNode> avAudioNode, bool attach) : VLNode(std::move(avAudioNode), attach) {}
    ~VLPolyphonicNode() override;

    // A platform instrument a subclass may drive; absent after every constructor.
    virtual std::shared_ptr<AVAudioNode> midiInstrument() const { return midiInstrument_; }
    virtual void setMidiInstrument(std::shared_ptr<AVAudioNode> instrument) { midiInstrument_ = std::move(instrument); }

    // Logs the note; subclasses sound it.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t channel) override;
    // Plays the tuning table's frequency of the note (notes past the table are ignored).
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    // Logs the note; subclasses silence it.
    void stop(std::uint8_t noteNumber) override;

    // The process-wide table, created on first use (twelve-tone equal temperament). Control thread.
    static std::shared_ptr<VLTuningTable> tuningTable();
    static void setTuningTable(std::shared_ptr<VLTuningTable> table);

private:
    std::shared_ptr<AVAudioNode> midiInstrument_;
};
