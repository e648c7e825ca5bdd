/*
 * Builds a kick from a swept sine and a ladder filter, then maps each note's velocity to the
 * filter before triggering the generator.
 */
#include "framework/Common/Nodes/Generators/Drums/VLSynthKick.hpp"

std::shared_ptr<VLSynthKick> VLSynthKick::create(std::optional<std::string> midiInputName) {
    auto generator = VLOperationGenerator::createWithOperation([](const VLOperationGenerator::Operations&) {
        auto pitch = VLOperation::lineSegment(VLOperation::trigger(), 120, 40, 0.03);
        auto volume = VLOperation::lineSegment(VLOperation::trigger(), 1, 0, 0.3);
        return VLOperation::sineWave(pitch, volume);
    });
    // These starting values are replaced by the two setters below before the node is returned.
    auto filter = VLMoogLadder::create(generator, 1000, 0.5);
    filter->setCutoffFrequency(666);
    filter->setResonance(0);
    std::shared_ptr<VLSynthKick> kick(new VLSynthKick(std::move(midiInputName)));
    kick->assemble(std::move(generator), std::move(filter));
    return kick;
}

void VLSynthKick::play(std::uint8_t, std::uint8_t velocity, std::uint8_t, double) {
    // Velocity 127 gives 666 Hz and resonance 0; velocity 0 gives 300 Hz and resonance 1.
    const double x = velocity / 127.0;
    filter_->setCutoffFrequency(300 + 366 * x);
    filter_->setResonance(1 - x);
    generator_->trigger(0);
}
