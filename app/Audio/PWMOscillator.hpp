#pragma once

#include "app/Audio/OscillatorVoiceBank.hpp"

#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillator.hpp"

#include <atomic>
#include <memory>

// The pulse-width voice bank a layer plays in oscillator mode with the pulse-width waveform:
// the shared voice logic over pulse-width oscillators, each note-on also giving its voice the
// bank's pulse width, at once or (deferred) 10 ms later from the voice's current width.
class PWMOscillator : public OscillatorVoiceBank<VLPWMOscillator, VLPWMOscillatorParameters> {
public:
    // A bank of `maxPolyphony` voices, each an oscillator at pulse width 0.5 and ramp 0 into an
    // envelope of the given values. Control thread.
    static std::shared_ptr<PWMOscillator> create(int maxPolyphony, bool monoMode, double attack, double decay,
                                                 double sustain, double release);

    // Pulse width given to a voice at each note-on. Written by the control thread.
    std::atomic<double> pwm{0.5};

    // The note-on. Consumer of the note path.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, bool deferPulseWidth) {
        startNote(noteNumber, velocity, deferPulseWidth);
    }
    using VLPolyphonicNode::play;

private:
    PWMOscillator() = default;
    void notePulseWidth(int voiceIndex, bool deferPulseWidth) override;
    void perform(const Action& action) override;
};
