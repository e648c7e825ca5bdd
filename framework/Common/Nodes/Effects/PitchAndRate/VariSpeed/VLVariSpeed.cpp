/*
 * Wraps the platform's varispeed unit, with rate 1 standing for stopped. The constructor attaches
 * the unit before connecting the input, then writes the rate as given, while later changes go
 * through the clamping setter.
 */
#include "framework/Common/Nodes/Effects/PitchAndRate/VariSpeed/VLVariSpeed.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Nodes/AUWrapper.hpp"


VLVariSpeed::VLVariSpeed(const std::shared_ptr<VLNode>& input, double rate)
    : variSpeedAU_(std::make_shared<AVAudioUnitVarispeed>()), rate_(rate), lastKnownRate_(rate) {
    setAvAudioUnit(variSpeedAU_);
    setAvAudioNode(variSpeedAU_);
    VLManager::engine()->attach(variSpeedAU_);
    // Connected by point: the node cannot hand out a reference to itself while it is built.
    if (input) input->VLOutput::connect(AVAudioConnectionPoint(variSpeedAU_, 0));
    variSpeedAU_->setRate(static_cast<float>(rate_));
}

void VLVariSpeed::setRate(double rate) {
    rate_ = lowerBoundedWrapperValue(rate, 0.25, 4.0);
    variSpeedAU_->setRate(static_cast<float>(rate_));
}

void VLVariSpeed::stop() {
    // Saved before setRate overwrites rate_: at rate 2, stop keeps 2 and start brings it back.
    lastKnownRate_ = rate_;
    setRate(1.0);
}
