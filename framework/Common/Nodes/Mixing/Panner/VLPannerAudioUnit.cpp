/*
 * Builds the panner unit's kernel and its tree of one parameter, installing the tree before the
 * starting pan is written.
 */
#include "framework/Common/Nodes/Mixing/Panner/VLPannerAudioUnit.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Mixing/Panner/VLPannerDSP.hpp"
#include "framework/core/VLParameterFactory.hpp"

VLDSPBase* VLPannerAudioUnit::initDSP(double sampleRate, std::uint32_t channelCount)
{
    return createPannerDSP(static_cast<int>(channelCount), sampleRate);
}

std::expected<void, Error> VLPannerAudioUnit::initWithComponentDescription()
{
    // A base that fails to initialise ends the setup here, before any tree exists.
    if (auto base = VLAudioUnitBase::initWithComponentDescription(); !base) return base;
    auto panParameter = VLParameterFactory::parameterWithIdentifier(
        "pan", "Panning. A value of -1 is hard left, and a value of 1 is hard right, and 0 is center.",
        VLPannerDSP::pan, -1.0f, 1.0f, AudioUnitParameterUnit::Generic, kAudioUnitParameterOptionsDefault);
    setParameterTree(VLParameterFactory::treeWithChildren({panParameter}));
    // Starts the unit at centre, the middle of the -1 to 1 range.
    panParameter->setValue(0.0f);
    return {};
}
