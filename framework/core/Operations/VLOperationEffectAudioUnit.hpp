#pragma once

#include "framework/core/BufferedInputBus.hpp"
#include "framework/core/Operations/VLOperationEffectDSPKernel.hpp"
#include "framework/core/VLAudioUnit.hpp"

#include <string>
#include <vector>

// The operation effect's unit (an older-kind unit holding its kernel): one buffered input bus
// of up to 8 channels, no published parameters, fourteen parameter slots. A program handed
// over compiles at the next allocation of render resources; deallocation releases it.
// Allocation fails with -10875 when input and output differ in channel count; the render
// returns the pull's status. Control thread, but the render.
class VLOperationEffectAudioUnit final : public VLAudioUnit {
public:
    void setSporth(const std::string& text) { kernel_.storeSporth(text); }
    std::vector<double> parameters() const;
    // The first fourteen values (more are logged and ignored); missing slots become 0.
    void setParameters(const std::vector<double>& values);
    void addCustomUgen(const std::shared_ptr<VLCustomUgen>& ugen) { kernel_.addCustomUgen(ugen); }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.started.load(); }
    bool isSetUp() const override { return kernel_.resetted.load(); }

    std::expected<void, Error> allocateRenderResources() override;
    void deallocateRenderResources() override;

    const VLOperationEffectDSPKernel& kernel() const noexcept { return kernel_; }

protected:
    void createParameters() override;
    OSStatus internalRender(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* output,
                            const AURenderEvent* events, AURenderPullInputBlock pullInput) noexcept override;

private:
    friend class AUAudioUnit;
    using VLAudioUnit::VLAudioUnit;

    VLOperationEffectDSPKernel kernel_;
    BufferedInputBus inputBus_;
};
