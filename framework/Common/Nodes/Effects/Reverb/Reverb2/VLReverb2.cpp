/*
 * Drives the platform's reverb 2 unit from seven stored values. One index serves as parameter id,
 * position in `values_` and row in `kRanges`, so the three orders must change together. The
 * constructor stores and writes its arguments, while later changes pass through `set`.
 */
#include "framework/Common/Nodes/Effects/Reverb/Reverb2/VLReverb2.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/VLManager.hpp"

namespace {

struct Range {
    const char* name;
    double lower, upper;
};

// Indexed by parameter id: `set(2, v)` uses the minDelayTime row, with bounds 0.0001 and 1.
constexpr Range kRanges[7] = {
    {"dryWetMix", 0, 1},           {"gain", -20, 20},          {"minDelayTime", 0.0001, 1},
    {"maxDelayTime", 0.0001, 1},   {"decayTimeAt0Hz", 0.001, 20}, {"decayTimeAtNyquist", 0.001, 20},
    {"randomizeReflections", 1, 1000},
};

} // namespace

AudioComponentDescription VLReverb2::componentDescription() {
    return appleEffectComponentDescription(platform::fourCharCode("rvb2"));
}

VLReverb2::VLReverb2(const std::shared_ptr<VLNode>& input, double dryWetMix, double gain, double minDelayTime,
                     double maxDelayTime, double decayTimeAt0Hz, double decayTimeAtNyquist,
                     double randomizeReflections)
    : VLMixToggle(0.5), internalEffect_(AVAudioUnitEffect::create(componentDescription())),
      internalAU_(internalEffect_),
      values_{dryWetMix, gain, minDelayTime, maxDelayTime, decayTimeAt0Hz, decayTimeAtNyquist, randomizeReflections} {
    setAvAudioUnit(internalEffect_);
    // Without an effect the node still holds its values, but nothing is attached, connected or
    // written.
    if (!internalEffect_) return;
    // The engine must own the effect's node before a connection to it can be made.
    VLManager::engine()->attach(internalEffect_);
    // Connected by point: the node cannot hand out a reference to itself while it is built.
    if (input) input->VLOutput::connect(AVAudioConnectionPoint(internalEffect_, 0));
    // Id 0 is written apart from the loop because it alone takes the percent form.
    internalAU_.setPercentParameter(0, values_[0]);
    for (AudioUnitParameterID id = 1; id < 7; ++id) internalAU_.setParameter(id, values_[id]);
}

void VLReverb2::set(AudioUnitParameterID id, double value) {
    // The last argument is true for id 0 alone, the mix.
    internalAU_.setClamped(values_[id], value, kRanges[id].lower, kRanges[id].upper, id, kRanges[id].name, id == 0);
}
