#pragma once

#include "framework/core/BufferedAudioUnit.hpp"
#include "framework/core/VLDSPBase.hpp"

#include <cstdint>
#include <memory>

// The unit base of every second-generation node: it owns the kernel, binds the
// parameter tree to it, runs it each cycle and forwards every command to it.
//
// A concrete unit overrides `initDSP` (returning `create<Name>DSP(...)`), builds its
// parameters in `initWithComponentDescription` after calling this base's, and
// installs them with `setParameterTree`.
class VLAudioUnitBase : public BufferedAudioUnit {
public:
    ~VLAudioUnitBase() override;

    // The kernel, owned by the unit. Any thread.
    VLDSPBase* dsp() const noexcept { return dsp_.get(); }
    VLDSPBase* kernel() const noexcept { return dsp_.get(); }

    // Makes the kernel; the base makes none. Control thread.
    virtual VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount);

    // Stores the tree and binds it to the kernel: value changes ramp through
    // `setParameter`, reads come from `getParameter`, texts use "%.2f". Control thread.
    void setParameterTree(std::shared_ptr<AUParameterTree> tree) override;

    // By-address access to the kernel. Any thread (immediate only while not rendering).
    float parameterWithAddress(AUParameterAddress address) const;
    void setParameterWithAddress(AUParameterAddress address, float value);
    void setParameterImmediatelyWithAddress(AUParameterAddress address, float value);

    // Start, stop and state of the kernel. Any thread.
    virtual void start();
    virtual void stop();
    bool isPlaying() const;
    bool isSetUp() const;
    bool shouldBypassEffect() const override;
    void setShouldBypassEffect(bool bypass) override;

    // The kernel's tail, own sound and clocks (rendered every cycle without a kernel). Render thread.
    AUAudioFrameCount silentInputTailFrames() const noexcept override;
    bool soundsWithoutInput() const noexcept override;
    AUAudioFrameCount ownSilentInputTail() const noexcept override;
    void skipFrames(AUEventSampleTime sampleTime, AUAudioFrameCount frames) noexcept override;
    // The kernel rests (see VLDSPBase::rests); every setter, start, stop and command below
    // raises the unit's wake, so a group resting with it renders again. Render thread.
    bool rests() const noexcept override;
    bool skipMovesNothing() const noexcept override;

    // Table and convolution commands. Control thread.
    void clear();
    void initializeConstant(float value);
    void setupWaveform(std::uint32_t size);
    void setWaveformValue(float value, std::uint32_t index);
    void setupAudioFileTable(float* data, std::uint32_t size);
    void setPartitionLength(std::int32_t length);
    void initConvolutionEngine();

    // The base allocation, then the kernel's `init` and `reset`. Control thread.
    std::expected<void, Error> allocateRenderResources() override;
    // The kernel's `deinit`, then the base deallocation. Control thread, not rendering.
    void deallocateRenderResources() override;
    // Runs the kernel: `setBuffers`, then `processWithEvents`. Control thread.
    VLProcessEventsBlock processEventsBlock(const AVAudioFormat& format) override;

protected:
    using BufferedAudioUnit::BufferedAudioUnit;

    // Buses, the kernel for the framework's format, and an empty tree. Control thread.
    std::expected<void, Error> initWithComponentDescription() override;

private:
    std::unique_ptr<VLDSPBase> dsp_;
};
