/*
 * Builds a bank of pulse-width voices and adds the width to the shared note-on, either set at once
 * or queued as a delayed action that perform applies.
 */
#include "app/Audio/PWMOscillator.hpp"

std::shared_ptr<PWMOscillator> PWMOscillator::create(int maxPolyphony, bool monoMode, double attack, double decay,
                                                     double sustain, double release) {
    std::shared_ptr<PWMOscillator> bank(new PWMOscillator());
    bank->buildVoices(maxPolyphony, monoMode, attack, decay, sustain, release, [] {
        auto oscillator = VLPWMOscillator::create();
        oscillator->setPulseWidth(0.5);
        oscillator->setRampDuration(0);
        return oscillator;
    });
    return bank;
}

void PWMOscillator::notePulseWidth(int voiceIndex, bool deferPulseWidth) {
    const double target = pwm.load(std::memory_order_relaxed);
    if (!deferPulseWidth) {
        setValue(voiceIndex, VLPWMOscillatorParameters::pulseWidth, target);
        return;
    }
    // The voice keeps its current width now and takes the new one 10 ms later.
    const double current = valueOf(voiceIndex, VLPWMOscillatorParameters::pulseWidth);
    // Times 0 keeps the current width and times 1 below gives the target: going from 0.5 to 0.8,
    // 0.5 is written now and 0.8 after 441 frames at 44100 Hz. A later change of pwm does not
    // alter the queued value.
    setValue(voiceIndex, VLPWMOscillatorParameters::pulseWidth, current + (target - current) * 0);
    deferOrDo(seconds(0.01), {Action::pulseWidth, voiceIndex, voices_[voiceIndex].generation, 0,
                              current + (target - current) * 1});
}

void PWMOscillator::perform(const Action& action) {
    if (action.kind != Action::pulseWidth) return OscillatorVoiceBank::perform(action);
    // A voice started anew since then has another generation, so the old width is dropped.
    if (action.generation != voices_[action.voiceIndex].generation) return;
    setValue(action.voiceIndex, VLPWMOscillatorParameters::pulseWidth, action.value);
}
