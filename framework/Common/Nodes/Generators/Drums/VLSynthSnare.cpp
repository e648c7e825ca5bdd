/*
 * Builds a snare from enveloped noise and a ladder filter; each note sets the cutoff from its
 * velocity, then triggers the generator, leaving resonance alone.
 */
#include "framework/Common/Nodes/Generators/Drums/VLSynthSnare.hpp"

std::shared_ptr<VLSynthSnare> VLSynthSnare::create(double duration, double resonance) {
    auto generator = VLOperationGenerator::createWithOperation([duration](const VLOperationGenerator::Operations&) {
        return VLOperation::whiteNoise(VLOperation::lineSegment(VLOperation::trigger(), 1, 0, duration));
    });
    auto filter = VLMoogLadder::create(generator, 1000, 0.5);
    // Matches the initial `cutoff_`, so the getter agrees with the filter before the first note.
    filter->setCutoffFrequency(1666);
    // The resonance given is the filter's.
    filter->setResonance(resonance);
    std::shared_ptr<VLSynthSnare> snare(new VLSynthSnare(std::nullopt));
    snare->duration_ = duration;
    snare->resonance_ = resonance;
    snare->assemble(std::move(generator), std::move(filter));
    return snare;
}

void VLSynthSnare::play(std::uint8_t, std::uint8_t velocity, std::uint8_t, double) {
    // Velocity 127 gives 1900 Hz, 64 about 1106 Hz and 0 gives 300 Hz.
    cutoff_ = velocity / 127.0 * 1600 + 300;
    filter_->setCutoffFrequency(cutoff_);
    generator_->trigger(0);
}
