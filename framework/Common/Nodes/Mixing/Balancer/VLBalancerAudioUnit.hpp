#pragma once

#include "framework/Common/Nodes/Mixing/Balancer/VLBalancerDSPKernel.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"

#include <cstdint>
#include <memory>

// The balancer's unit, written directly on the unit base: two input buses (the signal on bus
// 0, the comparator on bus 1), one output bus, no parameters, and the balance kernel.
//
// Allocation fails with -10875 when the output's channel count differs from the signal's.
// Each render pulls the signal, then the comparator, into the unit's own buffers; a failed
// pull is the render's result and no output is written.
class VLBalancerAudioUnit final : public AUAudioUnit {
public:
    static constexpr OSStatus kFailedInitialization = -10875;
    static constexpr std::uint32_t kMaximumInputChannels = 8;

    std::shared_ptr<AUAudioUnitBusArray> inputBusses() const override { return inputBusArray_; }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputBusArray_; }
    bool canProcessInPlace() const override { return true; }

    // Control thread.
    std::expected<void, Error> allocateRenderResources() override;
    void deallocateRenderResources() override;

    // The kernel's started flag. Any thread.
    void start() { kernel_.start(); }
    void stop() { kernel_.stop(); }
    bool isPlaying() const { return kernel_.isPlaying(); }

protected:
    std::expected<void, Error> initWithComponentDescription() override;
    OSStatus internalRender(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                            const AURenderEvent* realtimeEventListHead,
                            AURenderPullInputBlock pullInputBlock) noexcept override;

private:
    friend class AUAudioUnit;
    using AUAudioUnit::AUAudioUnit;

    VLBalancerDSPKernel kernel_;
    std::shared_ptr<AUAudioUnitBusArray> inputBusArray_;
    std::shared_ptr<AUAudioUnitBusArray> outputBusArray_;
    std::unique_ptr<float[]> signalBuffer_;
    std::unique_ptr<float[]> comparatorBuffer_;
    std::uint32_t signalChannels_ = 0;
    std::uint32_t comparatorChannels_ = 0;
};
