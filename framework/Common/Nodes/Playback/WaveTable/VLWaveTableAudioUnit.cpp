/*
 * Builds the unit's parameter tree and links it to the rampers of the kernel. Rate and volume
 * changes made through the tree reach the ramper's UI value, while the unit's own setters write
 * the ramper and the kernel's published value at once. Bypass and destruction act through the
 * kernel's start and stop.
 */
#include "framework/Common/Nodes/Playback/WaveTable/VLWaveTableAudioUnit.hpp"

#include "framework/core/VLParameterFactory.hpp"

#include <algorithm>

namespace {
constexpr AUParameterAddress kRateAddress = 4;
constexpr AUParameterAddress kVolumeAddress = 5;
// These bounds also appear in the parameter ranges below and in the kernel's startRamp; change
// them together. A rate of −12 becomes −10.
float limitRate(float value) { return std::clamp(value, -10.0f, 10.0f); }
float limitVolume(float value) { return std::clamp(value, 0.0f, 10.0f); }
} // namespace

void VLWaveTableAudioUnit::setRate(double rate) noexcept {
    // normalizedPosition reads this copy, so it must follow the new rate even before a stretch has
    // been rendered.
    kernel_.rate.store(rate);
    kernel_.rateRamper.setImmediate(static_cast<float>(rate));
}

void VLWaveTableAudioUnit::setVolume(float volume) noexcept {
    const float limited = limitVolume(volume);
    kernel_.volume.store(limited);
    kernel_.volumeRamper.setImmediate(limited);
}

void VLWaveTableAudioUnit::setShouldBypassEffect(bool bypass) {
    // Bypassing ends the play rather than pausing it; leaving bypass starts again at the entry
    // point.
    if (bypass) kernel_.stop();
    else kernel_.start();
}

void VLWaveTableAudioUnit::destroy() {
    kernel_.stop();
    // Stopping alone does not make the tables free to go: a render may still be reading them while
    // resources are allocated.
    if (!renderResourcesAllocated()) kernel_.destroy();
}

void VLWaveTableAudioUnit::createParameters() {
    setUpKernel();
    using Factory = VLParameterFactory;
    const auto generic = AudioUnitParameterUnit::Generic;
    auto startPoint = Factory::parameterWithIdentifier("startPoint", "startPoint", 0, 0, 1, generic);
    auto endPoint = Factory::parameterWithIdentifier("endPoint", "endPoint", 1, 0, 1, generic);
    auto loopStart = Factory::parameterWithIdentifier("loopStartPoint", "loopStartPoint", 2, 0, 1, generic);
    auto loopEnd = Factory::parameterWithIdentifier("loopEndPoint", "loopEndPoint", 3, 0, 1, generic);
    auto rate = Factory::parameterWithIdentifier(
        "rate", "rate. A value of 1 is normal, 2 is double speed, 0.5 is halfspeed, etc.", kRateAddress, -10, 10,
        generic);
    auto volume = Factory::parameterWithIdentifier("volume", "volume", kVolumeAddress, 0, 10, generic);
    // The observer is not installed yet, so these values do not reach the kernel; the two rampers
    // are set separately below.
    startPoint->setValue(0);
    endPoint->setValue(1);
    loopStart->setValue(0);
    loopEnd->setValue(1);
    rate->setValue(1);
    volume->setValue(1);
    kernel_.rateRamper.setImmediate(limitRate(1));
    kernel_.volumeRamper.setImmediate(limitVolume(1));
    auto tree = Factory::treeWithChildren({startPoint, endPoint, loopStart, loopEnd, rate, volume});
    // Captures the unit by raw pointer, so the tree must not call it once the unit is gone. Values
    // for the point addresses are ignored.
    tree->setImplementorValueObserver([this](AUParameter& parameter, AUValue value) {
        if (parameter.address() == kRateAddress) kernel_.rateRamper.setUIValue(limitRate(value));
        else if (parameter.address() == kVolumeAddress) kernel_.volumeRamper.setUIValue(limitVolume(value));
    });
    tree->setImplementorValueProvider([this](AUParameter& parameter) -> AUValue {
        if (parameter.address() == kRateAddress) return kernel_.rateRamper.getUIValue();
        if (parameter.address() == kVolumeAddress) return kernel_.volumeRamper.getUIValue();
        return 0;
    });
    setParameterTree(tree);
}

void VLWaveTableAudioUnit::didAllocate() {
    kernel_.rateRamper.reset();
    kernel_.volumeRamper.reset();
}
