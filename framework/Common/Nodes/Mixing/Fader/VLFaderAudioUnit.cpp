#include "framework/Common/Nodes/Mixing/Fader/VLFaderAudioUnit.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderDSP.hpp"
#include "framework/core/VLParameterFactory.hpp"

namespace {
ClosedRange<double>& storedGainRange()
{
    static ClosedRange<double> range{0.0, 4.0};
    return range;
}
} // namespace

ClosedRange<double> VLFaderAudioUnit::gainRange() { return storedGainRange(); }

void VLFaderAudioUnit::setGainRange(ClosedRange<double> range) { storedGainRange() = range; }

VLDSPBase* VLFaderAudioUnit::initDSP(double sampleRate, std::uint32_t channelCount)
{
    return createFaderDSP(static_cast<int>(channelCount), sampleRate);
}

std::expected<void, Error> VLFaderAudioUnit::initWithComponentDescription()
{
    if (auto base = VLAudioUnitBase::initWithComponentDescription(); !base) return base;
    const auto range = gainRange();
    const auto low = static_cast<float>(range.lowerBound);
    const auto high = static_cast<float>(range.upperBound);
    using Unit = AudioUnitParameterUnit;
    const auto flags = kAudioUnitParameterOptionsDefault;
    auto make = [&](const char* id, const char* name, AUParameterAddress address, float min, float max, Unit unit) {
        return VLParameterFactory::parameterWithIdentifier(id, name, address, min, max, unit, flags);
    };
    const std::vector<std::shared_ptr<AUParameter>> parameters = {
        make("leftGain", "Left Gain", VLFaderDSP::leftGain, low, high, Unit::LinearGain),
        make("rightGain", "Right Gain", VLFaderDSP::rightGain, low, high, Unit::LinearGain),
        make("taper", "Taper", VLFaderDSP::taper, 0.1f, 10.0f, Unit::Generic),
        make("skew", "Skew", VLFaderDSP::skew, 0.0f, 1.0f, Unit::Generic),
        make("offset", "Offset", VLFaderDSP::offset, 0.0f, 1000000000.0f, Unit::Generic),
        make("flipStereo", "Flip Stereo", VLFaderDSP::flipStereo, 0.0f, 1.0f, Unit::Boolean),
        make("mixToMono", "Mix To Mono", VLFaderDSP::mixToMono, 0.0f, 1.0f, Unit::Boolean),
    };
    setParameterTree(VLParameterFactory::treeWithChildren(parameters));
    const float initial[] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int i = 0;
    for (const auto& p : parameters) p->setValue(initial[i++]);
    return {};
}
