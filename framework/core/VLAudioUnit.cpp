/*
 * Sets up a unit's format, parameters and output bus, and ties the parameter tree to the render
 * schedule. A changed tree value is not applied here; it is scheduled as an event with a ramp
 * length in frames. The observer holds that length as a fixed number, so a new duration and each
 * allocation install it again.
 */
#include "framework/core/VLAudioUnit.hpp"

#include "framework/Common/Internals/VLSettings.hpp"

std::expected<void, Error> VLAudioUnit::initWithComponentDescription() {
    auto format = AVAudioFormat::standardFormat(VLSettings::sampleRate(), VLSettings::channelCount());
    if (!format) return std::unexpected(Error::withStatus(AUStatus::formatNotSupported));
    defaultFormat_ = *format;
    // `defaultFormat_` has to be set by now, since `createParameters` may set a kernel up from it.
    createParameters();
    auto bus = AUAudioUnitBus::create(defaultFormat_);
    if (!bus) return std::unexpected(bus.error());
    outputBus_ = *bus;
    outputBusArray_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output,
                                                            std::vector{outputBus_});
    return {};
}

void VLAudioUnit::setRampDuration(double seconds) {
    if (seconds == rampDuration_) return;
    rampDuration_ = seconds;
    setUpParameterRamp();
}

AUImplementorValueProvider VLAudioUnit::getter() const {
    auto tree = parameterTree();
    return tree ? tree->implementorValueProvider() : AUImplementorValueProvider{};
}

AUImplementorValueObserver VLAudioUnit::setter() const {
    auto tree = parameterTree();
    return tree ? tree->implementorValueObserver() : AUImplementorValueObserver{};
}

std::expected<void, Error> VLAudioUnit::allocateRenderResources() {
    if (auto base = AUAudioUnit::allocateRenderResources(); !base) return base;
    setUpParameterRamp();
    return {};
}

void VLAudioUnit::setUpParameterRamp() {
    auto tree = parameterTree();
    // `createParameters` can get here through `setRampDuration` while `outputBus_` is still null;
    // returning without a tree comes before the bus is read.
    if (!tree) return;
    // The cast drops the fraction: 0.0001 s at 44100 Hz is 4.41, so 4 frames.
    const auto frames = static_cast<AUAudioFrameCount>(rampDuration_ * outputBus_->format().sampleRate());
    tree->setImplementorValueObserver([this, frames](AUParameter& parameter, AUValue value) {
        scheduleParameter(AUEventSampleTimeImmediate, frames, parameter.address(), value);
    });
}
