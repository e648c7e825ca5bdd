#pragma once

#include "app/Audio/OscillatorVoiceBank.hpp"

#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillator.hpp"

#include <memory>

// The morphing voice bank a layer plays in oscillator mode with any other waveform: the shared
// voice logic over morphing wave-table oscillators on four shared 4096-point tables (sine,
// triangle, square, sawtooth); `waveformIndex` selects the table of every voice.
class MorphOscillator : public OscillatorVoiceBank<VLMorphingOscillator, VLMorphingOscillatorParameters> {
public:
    // A bank of `maxPolyphony` voices at 440 Hz, amplitude 0.5, index 0, ramp 0, into envelopes
    // of the given values. Control thread.
    static std::shared_ptr<MorphOscillator> create(int maxPolyphony, bool monoMode, double attack, double decay,
                                                   double sustain, double release);

    // The table index last given to all voices (0 sine, 1 triangle, 2 square, 3 saw). Control thread.
    double waveformIndex = 0;

    // The four tables every voice shares, in index order.
    const std::vector<std::shared_ptr<VLTable>>& tables() const noexcept { return tables_; }

    // The note-on. Consumer of the note path.
    void play(std::uint8_t noteNumber, std::uint8_t velocity) { startNote(noteNumber, velocity, false); }
    using VLPolyphonicNode::play;

private:
    MorphOscillator() = default;
    // The last played voice also has its envelope stopped.
    void quietLastPlayedVoice(int voiceIndex) override;

    std::vector<std::shared_ptr<VLTable>> tables_;
};
