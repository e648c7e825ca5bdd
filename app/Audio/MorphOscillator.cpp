/*
 * Fills the shared wave tables first and builds the voices second, because the factory reads
 * `tables_` for every oscillator it makes.
 */
#include "app/Audio/MorphOscillator.hpp"

std::shared_ptr<MorphOscillator> MorphOscillator::create(int maxPolyphony, bool monoMode, double attack,
                                                         double decay, double sustain, double release) {
    std::shared_ptr<MorphOscillator> bank(new MorphOscillator());
    // The push order fixes each table's index: sine lands at 0 and sawtooth at 3.
    for (VLTableType type : {VLTableType::sine, VLTableType::triangle, VLTableType::square, VLTableType::sawtooth})
        bank->tables_.push_back(std::make_shared<VLTable>(type, 0.0f, 4096));
    bank->buildVoices(maxPolyphony, monoMode, attack, decay, sustain, release, [&bank] {
        auto oscillator = VLMorphingOscillator::create(bank->tables_, 440, 0.5, 0, 0, 1, 0);
        oscillator->setRampDuration(0);
        return oscillator;
    });
    return bank;
}

void MorphOscillator::quietLastPlayedVoice(int voiceIndex) {
    // The shared quieting runs first; the envelope is stopped on top of it.
    OscillatorVoiceBank::quietLastPlayedVoice(voiceIndex);
    voices_[voiceIndex].envelope->stop();
}
