/*
 * Connects the booster's two tree parameters to its kernel. The kernel comes from the factory
 * function, and the parameters carry the kernel's own addresses, so tree and kernel must keep the
 * same numbering.
 */
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterAudioUnit.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"
#include "framework/core/VLParameterFactory.hpp"

VLDSPBase* VLBoosterAudioUnit::initDSP(double sampleRate, std::uint32_t channelCount) {
    // The argument order is reversed here: the factory takes the channel count first, then the
    // rate.
    return createBoosterDSP(static_cast<int>(channelCount), sampleRate);
}

std::expected<void, Error> VLBoosterAudioUnit::initWithComponentDescription() {
    // A base failure is returned before any parameter is made.
    if (auto base = VLAudioUnitBase::initWithComponentDescription(); !base) return base;
    auto left = VLParameterFactory::parameterWithIdentifier("leftGain", "Left Boosting Amount", VLBoosterDSP::leftGain,
                                                            0.0f, 2.0f, AudioUnitParameterUnit::LinearGain,
                                                            kAudioUnitParameterOptionsDefault);
    auto right = VLParameterFactory::parameterWithIdentifier("rightGain", "Right Boosting Amount",
                                                             VLBoosterDSP::rightGain, 0.0f, 2.0f,
                                                             AudioUnitParameterUnit::LinearGain,
                                                             kAudioUnitParameterOptionsDefault);
    setParameterTree(VLParameterFactory::treeWithChildren({left, right}));
    // Both sides start at unity, 1 in a range of 0 to 2, where the kernel copies samples instead
    // of multiplying them.
    left->setValue(1.0f);
    right->setValue(1.0f);
    return {};
}
