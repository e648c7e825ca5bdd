/*
 * Creates the envelope node and describes its component, while the gate and the shaping itself
 * live in the DSP kernel.
 */
#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelope.hpp"

const AudioComponentDescription& VLAmplitudeEnvelope::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("adsr");
    return description;
}

std::shared_ptr<VLAmplitudeEnvelope> VLAmplitudeEnvelope::create(const std::shared_ptr<VLOutput>& input,
                                                                 double attackDuration, double decayDuration,
                                                                 double sustainLevel, double releaseDuration) {
    // The order is that of the Row addresses, 0 for attack to 3 for release.
    return build(input, {attackDuration, decayDuration, sustainLevel, releaseDuration});
}
