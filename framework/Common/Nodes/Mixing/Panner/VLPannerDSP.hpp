#pragma once

#include "framework/core/VLLinearParameterRamp.hpp"
#include "framework/core/VLSoundpipeDSPBase.hpp"
#include "platform/soundpipe/sp_panst.hpp"

#include <cstdint>

// The panner's kernel: places a stereo pair between left and right with the equal-power law
// of the stereo panner module.
//
// Parameters (address: name, unit, range):
//   0 pan           position, -1 hard left, 0 centre, 1 hard right (values outside are applied)
//   1 rampDuration  seconds; frames = whole sample rate x seconds, truncated (10000 frames until set)
// Notes: the pan glides linearly, stepped every 8 frames, also while stopped. Started, channels 0
// and 1 are panned and further channels are not written; a single channel passes through.
// Stopped, every channel passes through. Render-time parameter events are ignored.
class VLPannerDSP final : public VLSoundpipeDSPBase {
public:
    enum Address : AUParameterAddress { pan = 0, rampDuration = 1 };

    VLPannerDSP() = default;
    ~VLPannerDSP() override;

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
    float getParameter(AUParameterAddress address) noexcept override;
    void init(int channelCount, double sampleRate) noexcept override;
    void deinit() noexcept override;

private:
    sp_panst* panst_ = nullptr;
    VLLinearParameterRamp panRamp_{0.0f, 10000};
};

// A new panner kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createPannerDSP(int channelCount, double sampleRate);
