/*
 * Builds the limiter unit's kernel and its tree of one parameter, installing the tree before the
 * starting amount is written.
 */
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterAudioUnit.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterDSP.hpp"
#include "framework/core/VLParameterFactory.hpp"

VLDSPBase* VLStereoFieldLimiterAudioUnit::initDSP(double sampleRate, std::uint32_t channelCount)
{
    return createStereoFieldLimiterDSP(static_cast<int>(channelCount), sampleRate);
}

std::expected<void, Error> VLStereoFieldLimiterAudioUnit::initWithComponentDescription()
{
    // A base that fails to initialise ends the setup here, before any tree exists.
    if (auto base = VLAudioUnitBase::initWithComponentDescription(); !base) return base;
    auto amountParameter = VLParameterFactory::parameterWithIdentifier(
        "amount", "Limiting amount", VLStereoFieldLimiterDSP::amount, 0.0f, 1.0f, AudioUnitParameterUnit::Generic,
        kAudioUnitParameterOptionsDefault);
    setParameterTree(VLParameterFactory::treeWithChildren({amountParameter}));
    // Starts the unit at full limiting, where both channels carry the same mid signal.
    amountParameter->setValue(1.0f);
    return {};
}
