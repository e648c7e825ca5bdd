/*
 * Keeps the node's four values as doubles and writes each to the platform delay unit in that
 * unit's own scale. Every setter takes the same path: refuse an unacceptable value, store it, then
 * write it to the unit. The presets go through the setters and so obey the same checks.
 */
#include "framework/Common/Nodes/Effects/Delay/Delay/VLDelay.hpp"

#include "framework/Common/Nodes/AUWrapper.hpp"

#include <cstdio>

namespace {

double atLeastZero(double value) { return value <= 0 ? 0.0 : value; }

// The limit is applied here because the stored mix has none: 0.25 gives 25, and 1.5 gives 100.
float mixPercent(double mix) { return static_cast<float>(clampedWrapperValue(mix, 0.0, 1.0)) * 100.0f; }

} // namespace

// The base class is built first around the new unit, and `delayAU_` then fetches that same unit
// back. The static cast holds because the unit was made as this type.
VLDelay::VLDelay(const std::shared_ptr<VLNode>& input, double time, double feedback, double lowPassCutoff,
                 double dryWetMix)
    : VLNode(std::make_shared<AVAudioUnitDelay>(), true, UnitTag{}), VLMixToggle(0.5),
      delayAU_(std::static_pointer_cast<AVAudioUnitDelay>(avAudioUnit())), time_(time), feedback_(feedback),
      lowPassCutoff_(lowPassCutoff), dryWetMix_(dryWetMix) {
    // Connected by point: the node cannot hand out a reference to itself while it is built.
    if (input) input->VLOutput::connect(AVAudioConnectionPoint(delayAU_, 0));
    delayAU_->setDelayTime(time_);
    delayAU_->setFeedback(static_cast<float>(feedback_) * 100.0f);
    delayAU_->setLowPassCutoff(static_cast<float>(lowPassCutoff_));
    delayAU_->setWetDryMix(mixPercent(dryWetMix_));
}

void VLDelay::setTime(double value) {
    if (!acceptsWrapperValue(value, "time")) return;
    time_ = atLeastZero(value);
    delayAU_->setDelayTime(time_);
}

void VLDelay::setFeedback(double value) {
    if (!acceptsWrapperValue(value, "feedback")) return;
    // The stored value is the limited one, so 1.2 reads back as 1 and reaches the unit as 100
    // percent.
    feedback_ = clampedWrapperValue(value, 0.0, 1.0);
    delayAU_->setFeedback(static_cast<float>(feedback_) * 100.0f);
}

void VLDelay::setLowPassCutoff(double value) {
    if (!acceptsWrapperValue(value, "lowPassCutoff")) return;
    lowPassCutoff_ = atLeastZero(value);
    delayAU_->setLowPassCutoff(static_cast<float>(lowPassCutoff_));
}

void VLDelay::setDryWetMix(double value) {
    if (!acceptsWrapperValue(value, "dryWetMix")) return;
    // Stored as given, so the getter can return 1.5 while the unit plays 100 percent.
    dryWetMix_ = value;
    delayAU_->setWetDryMix(mixPercent(dryWetMix_));
}

void VLDelay::preset(double time, double feedback, double lowPassCutoff, double dryWetMix) {
    setTime(time);
    setFeedback(feedback);
    setLowPassCutoff(lowPassCutoff);
    setDryWetMix(dryWetMix);
}

void VLDelay::presetShortDelay() { preset(0.125, 0.204, 5077.644, 0.1); }
void VLDelay::presetDenseLongDelay() { preset(0.795, 0.9, 5453.823, 0.924); }
void VLDelay::presetElectricCircuitsDelay() { preset(0.025, 0.797, 13960.832, 0.747); }

// Values are rounded to three decimals, so 0.0004 is printed as 0.000. The flush makes the text
// appear at once even when standard output is buffered.
void VLDelay::printCurrentValuesAsPreset() const {
    std::printf("public func presetSomeNewDelay() {\n");
    std::printf("    time = %0.3f\n", time_);
    std::printf("    feedback = %0.3f\n", feedback_);
    std::printf("    lowPassCutoff = %0.3f\n", lowPassCutoff_);
    std::printf("    dryWetMix = %0.3f\n", dryWetMix_);
    std::printf("}\n\n");
    std::fflush(stdout);
}
