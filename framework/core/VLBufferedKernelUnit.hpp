#pragma once

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/BufferedInputBus.hpp"
#include "framework/core/VLAudioUnit.hpp"

// The frame of older-kind units that hold one kernel by value and render into a zero-filled
// output bus buffer: the kernel is made at the default format, set up again at each
// allocation with the output bus's format (its `resetted` flag reports it), and each cycle
// runs it over the cycle's events. `Kernel` offers `init`, `setBuffer`, `processWithEvents`
// and an atomic `resetted`. Control thread, but `internalRender`.
template <class Kernel>
class VLBufferedKernelUnit : public VLAudioUnit {
public:
    const Kernel& kernel() const noexcept { return kernel_; }
    bool isSetUp() const override { return kernel_.resetted.load(); }

    std::expected<void, Error> allocateRenderResources() override {
        if (auto base = VLAudioUnit::allocateRenderResources(); !base) return base;
        outputBusBuffer_.allocateBuffer(maximumFramesToRender());
        const AVAudioFormat& format = outputBus()->format();
        kernel_.init(static_cast<int>(format.channelCount()), format.sampleRate());
        kernel_.resetted.store(true);
        didAllocate();
        return {};
    }

    void deallocateRenderResources() override {
        outputBusBuffer_.deallocateBuffer();
        kernel_.resetted.store(false);
        VLAudioUnit::deallocateRenderResources();
    }

protected:
    using VLAudioUnit::VLAudioUnit;

    // The steps every such unit's parameter creation starts with: the settings' ramp
    // duration, the kernel at the default format and the output bus buffer of up to two channels.
    void setUpKernel() {
        setRampDuration(VLSettings::rampDuration());
        kernel_.init(static_cast<int>(defaultFormat().channelCount()), defaultFormat().sampleRate());
        (void)outputBusBuffer_.createBus(defaultFormat(), 2);
    }
    // Runs at the end of each allocation. Control thread.
    virtual void didAllocate() {}

    OSStatus internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                            std::int64_t, AudioBufferList* outputData, const AURenderEvent* events,
                            AURenderPullInputBlock) noexcept override {
        outputBusBuffer_.prepareOutputBufferList(outputData, frameCount, true);
        kernel_.setBuffer(outputData);
        kernel_.processWithEvents(timestamp, frameCount, events);
        return noErr;
    }

    Kernel kernel_;
    BufferedOutputBus outputBusBuffer_;
};
