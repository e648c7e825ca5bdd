#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressorDSPKernel.hpp"
#include "framework/core/BufferedInputBus.hpp"
#include "framework/core/VLAudioUnit.hpp"

// The tube compressor's unit, of the older generation: it holds its kernel by value, pulls its
// input through one buffered input bus of up to 8 channels and publishes five parameters without
// flags. Before the first allocation of render resources its property setters reach the kernel's
// direct setters at once; afterwards they clamp as those setters do and travel through the render
// events as ramps of 0 frames. Tree changes arrive as ramps of truncate(rampDuration x rate)
// frames. Control thread unless said otherwise.
class VLVexmorCompressorAudioUnit final : public VLAudioUnit {
public:
    using Kernel = VLVexmorCompressorDSPKernel;

    void setRatio(float value);
    void setThreshold(float value);
    void setAttackDuration(float value);
    void setReleaseDuration(float value);
    void setVorsk(float value);
    // Any thread.
    void setVorskIsOn(bool on) noexcept { kernel_.setVorskIsOn(on); }

    // Any thread.
    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.isStarted(); }
    bool isSetUp() const override { return kernel_.isSetUp(); }
    bool shouldBypassEffect() const override { return !kernel_.isStarted(); }
    void setShouldBypassEffect(bool bypass) override { bypass ? kernel_.stop() : kernel_.start(); }

    // -10875 when input and output differ in channel count (nothing allocated); otherwise the
    // base allocation, the input buffer, the kernel's `init` with the output format and `reset`.
    std::expected<void, Error> allocateRenderResources() override;
    void deallocateRenderResources() override;

    // The kernel, for inspection. Any thread.
    const Kernel& kernel() const noexcept { return kernel_; }

protected:
    void createParameters() override;
    // Pulls the input (its status when not 0; -10876 without a pull block), processes in place
    // when the output has no memory of its own, and runs the kernel's event loop. Render thread.
    OSStatus internalRender(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* output,
                            const AURenderEvent* events, AURenderPullInputBlock pullInput) noexcept override;

private:
    friend class AUAudioUnit;
    using VLAudioUnit::VLAudioUnit;

    // Once set up: the clamped value as a ramp of 0 frames at the next render; before: `direct`.
    void send(Kernel::Address address, float value, float low, float high, void (Kernel::*direct)(float));

    Kernel kernel_;
    BufferedInputBus inputBus_;
};
