/*
 * Joins a drum voice's generator and filter into one playable node.
 */
#include "framework/Common/Nodes/Generators/Drums/VLSynthDrum.hpp"

void VLSynthDrum::assemble(std::shared_ptr<VLOperationGenerator> generator, std::shared_ptr<VLMoogLadder> filter) {
    generator_ = std::move(generator);
    filter_ = std::move(filter);
    openPrivateDestination();
    // Uses the member because the parameter has been moved from.
    setAvAudioUnit(filter_->avAudioUnit());
    generator_->start();
}
