#pragma once

#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTrackerDSPKernel.hpp"
#include "framework/core/BufferedAudioUnit.hpp"

#include <cstdint>
#include <memory>

// The amplitude tracker's unit: one input bus, the input passed to the output unchanged, an
// empty parameter tree, and the kernel that measures the levels.
class VLAmplitudeTrackerAudioUnit final : public BufferedAudioUnit {
public:
    bool canProcessInPlace() const override { return true; }
    // The input passes unchanged, so silence in is silence out at once; a cycle the engine
    // leaves out moves the followers and the threshold state over silence. Render thread.
    AUAudioFrameCount silentInputTailFrames() const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(AUEventSampleTime, AUAudioFrameCount frames) noexcept override { kernel_->skip(frames); }

    // The last measured levels. Any thread.
    float leftAmplitude() const noexcept { return kernel_->leftAmplitude.load(std::memory_order_relaxed); }
    float rightAmplitude() const noexcept { return kernel_->rightAmplitude.load(std::memory_order_relaxed); }

    // Settings the kernel takes at its next buffer. A half-power point that is not a positive
    // finite number, a threshold that is not finite and a mode raw value outside 0...2 are
    // logged and ignored. Control thread.
    void setHalfPowerPoint(float hz);
    void setThreshold(float value);
    void setMode(std::int32_t rawValue);
    // The callback called on the render thread at each crossing (empty: none). Control thread.
    void setThresholdCallback(VLAmplitudeTrackerDSPKernel::ThresholdCallback callback);

    // Any thread.
    void start() noexcept { kernel_->start(); }
    void stop() noexcept { kernel_->stop(); }
    bool isPlaying() const noexcept { return kernel_->started.load(std::memory_order_relaxed); }
    // True while render resources are allocated. Any thread.
    bool isSetUp() const noexcept { return kernel_->resetted.load(std::memory_order_relaxed); }
    // Bypass stops the measuring, no bypass starts it; audio passes either way. Any thread.
    void setShouldBypassEffect(bool bypass) override;

    // Fails with -10875 when input and output differ in channel count; otherwise the base
    // allocation, then the kernel initialised with the output format. Control thread.
    std::expected<void, Error> allocateRenderResources() override;
    // The base's, then both followers freed. Control thread, not rendering.
    void deallocateRenderResources() override;
    VLProcessEventsBlock processEventsBlock(const AVAudioFormat& format) override;

    // The kernel, for tests and benchmarks. Control thread.
    VLAmplitudeTrackerDSPKernel& kernel() noexcept { return *kernel_; }

protected:
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    using BufferedAudioUnit::BufferedAudioUnit;

    std::unique_ptr<VLAmplitudeTrackerDSPKernel> kernel_ = std::make_unique<VLAmplitudeTrackerDSPKernel>();
};
