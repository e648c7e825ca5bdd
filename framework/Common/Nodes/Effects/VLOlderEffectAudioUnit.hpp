#pragma once

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/BufferedInputBus.hpp"
#include "framework/core/VLInPlaceEffectRender.hpp"
#include "framework/core/VLAudioUnit.hpp"
#include "framework/core/VLParameterFactory.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

// One published parameter of an older-generation effect unit (flags 0).
struct VLOlderEffectParameter {
    const char* identifier;
    const char* name;
    float minimum;
    float maximum;
    AudioUnitParameterUnit unit;
    float initial;
};

// The unit frame of the older-generation effects: it holds its kernel by value, pulls its input
// through one buffered input bus of up to 8 channels and publishes its parameters without flags.
// Before the first allocation of render resources a property reaches the kernel's direct setter
// at once; afterwards it is clamped as that setter clamps and travels through the render events
// as a ramp of 0 frames. Tree changes arrive as ramps of truncate(rampDuration x rate) frames.
//
// Allocation fails with -10875 (nothing allocated) when input and output differ in channel
// count; the render returns the pull's status, -10876 without a pull block and -10874 for more
// frames than the maximum. Control thread unless said otherwise.
template <class Kernel, std::size_t N>
class VLOlderEffectAudioUnit : public VLAudioUnit {
public:
    // The property at `address`. Control thread.
    void setProperty(AUParameterAddress address, float value) {
        if (address >= N || !std::isfinite(value)) return;
        if (!isSetUp()) return kernel_.setDirect(address, value);
        scheduleParameter(AUEventSampleTimeImmediate, 0, address, kernel_.clampForSetter(address, value));
    }

    // Any thread.
    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.isStarted(); }
    bool isSetUp() const override { return kernel_.isSetUp(); }
    bool shouldBypassEffect() const override { return !kernel_.isStarted(); }
    void setShouldBypassEffect(bool bypass) override { bypass ? kernel_.stop() : kernel_.start(); }

    std::expected<void, Error> allocateRenderResources() override {
        constexpr OSStatus kFailedInitialization = -10875;
        const AVAudioFormat& output = outputBus()->format();
        if (!inputBus_.bus || output.channelCount() != inputBus_.bus->format().channelCount())
            return std::unexpected(Error::withStatus(kFailedInitialization));
        if (auto base = VLAudioUnit::allocateRenderResources(); !base) return base;
        inputBus_.allocateBuffer(maximumFramesToRender());
        kernel_.init(static_cast<int>(output.channelCount()), output.sampleRate());
        kernel_.reset();
        return {};
    }
    void deallocateRenderResources() override {
        VLAudioUnit::deallocateRenderResources();
        inputBus_.deallocateBuffer();
    }

    // The kernel, for inspection. Any thread.
    const Kernel& kernel() const noexcept { return kernel_; }

protected:
    using VLAudioUnit::VLAudioUnit;

    // The published parameters in address order.
    virtual std::array<VLOlderEffectParameter, N> parameterRows() const = 0;

    void createParameters() override {
        setRampDuration(VLSettings::rampDuration());
        kernel_.init(static_cast<int>(defaultFormat().channelCount()), defaultFormat().sampleRate());
        if (inputBus_.createBus(defaultFormat(), 8))
            inputBusArray_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input,
                                                                   std::vector{inputBus_.bus});
        std::vector<std::shared_ptr<AUParameter>> parameters;
        const auto rows = parameterRows();
        for (AUParameterAddress a = 0; a < N; ++a) {
            const VLOlderEffectParameter& row = rows[a];
            auto parameter = VLParameterFactory::parameterWithIdentifier(row.identifier, row.name, a, row.minimum,
                                                                         row.maximum, row.unit);
            parameter->setValue(row.initial);
            kernel_.setParameter(a, row.initial);
            parameters.push_back(std::move(parameter));
        }
        auto tree = VLParameterFactory::treeWithChildren(std::move(parameters));
        Kernel* kernel = &kernel_;
        tree->setImplementorValueObserver(
            [kernel](AUParameter& p, AUValue v) { kernel->setParameter(p.address(), v); });
        tree->setImplementorValueProvider([kernel](AUParameter& p) { return kernel->getParameter(p.address()); });
        setParameterTree(tree);
    }

    // Render thread.
    OSStatus internalRender(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* output,
                            const AURenderEvent* events, AURenderPullInputBlock pullInput) noexcept override {
        return renderInPlaceEffect(inputBus_, kernel_, flags, timestamp, frameCount, output, events, pullInput);
    }

    Kernel kernel_;
    BufferedInputBus inputBus_;
};
