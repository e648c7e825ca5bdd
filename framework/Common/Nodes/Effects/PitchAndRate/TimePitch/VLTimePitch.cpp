/*
 * Wraps the platform's time-pitch unit and keeps rate, pitch and overlap as doubles beside the
 * floats written to the unit. The constructor registers the unit with the node, attaches it to the
 * shared engine, connects the input and then writes the values. Each setter clamps before storing,
 * so the getter reports the limited value.
 */
#include "framework/Common/Nodes/Effects/PitchAndRate/TimePitch/VLTimePitch.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Nodes/AUWrapper.hpp"

VLTimePitch::VLTimePitch(const std::shared_ptr<VLNode>& input, double rate, double pitch, double overlap)
    : timePitchAU_(std::make_shared<AVAudioUnitTimePitch>()), rate_(rate), pitch_(pitch), overlap_(overlap) {
    setAvAudioUnit(timePitchAU_);
    setAvAudioNode(timePitchAU_);
    // The engine connects only nodes attached to it, so this comes before the connection below.
    VLManager::engine()->attach(timePitchAU_);
    // Connected by point: the node cannot hand out a reference to itself while it is built.
    if (input) input->VLOutput::connect(AVAudioConnectionPoint(timePitchAU_, 0));
    timePitchAU_->setRate(static_cast<float>(rate_));
    timePitchAU_->setPitch(static_cast<float>(pitch_));
    timePitchAU_->setOverlap(static_cast<float>(overlap_));
}

void VLTimePitch::setRate(double value) {
    // For example, 0 is stored as 0.03125 and 100 as 32.
    rate_ = lowerBoundedWrapperValue(value, 0.03125, 32.0);
    timePitchAU_->setRate(static_cast<float>(rate_));
}

void VLTimePitch::setPitch(double value) {
    pitch_ = lowerBoundedWrapperValue(value, -2400.0, 2400.0);
    timePitchAU_->setPitch(static_cast<float>(pitch_));
}

void VLTimePitch::setOverlap(double value) {
    overlap_ = lowerBoundedWrapperValue(value, 3.0, 32.0);
    timePitchAU_->setOverlap(static_cast<float>(overlap_));
}
