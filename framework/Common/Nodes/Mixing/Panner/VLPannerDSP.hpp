#pragma once

#include "framework/core/VLNodeDSP.hpp"
#include "framework/core/VLSoundpipeDSPBase.hpp"
#include "platform/soundpipe/sp_panst.hpp"

#include <cstdint>

// The panner's parameter: the position, -1 hard left, 0 centre, 1 hard right (values outside
// are applied). Address 1 is the ramp duration in seconds, not in the tree.
struct VLPannerParameters {
    enum Address : AUParameterAddress { pan = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        {"pan", "Panning. A value of -1 is hard left, and a value of 1 is hard right, and 0 is center.", pan, -1.0f,
         1.0f, AudioUnitParameterUnit::Generic, 0.0f},
    };
};

// The panner's kernel: places a stereo pair between left and right with the equal-power law
// of the stereo panner module.
//
// Notes: the pan glides linearly, stepped every 8 frames, also while stopped; the law is
// evaluated once per run of frames that share a pan. Started, channels 0 and 1 are panned and
// further channels are not written; a single channel passes through. Stopped, every channel
// passes through. Render-time parameter events are ignored.
class VLPannerDSP final : public VLNodeDSP<VLPannerParameters, VLLinearParameterRamp, VLSoundpipeDSPBase> {
public:
    ~VLPannerDSP() override;

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // Panning has no tail; a cycle left out steps the pan's ramp. Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override { skipRamps(sampleTime, frames); }
    bool skipMovesNothing() const noexcept override { return resting(); }
    void init(int channelCount, double sampleRate) noexcept override;
    void deinit() noexcept override;

private:
    sp_panst* panst_ = nullptr;
};

// A new panner kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createPannerDSP(int channelCount, double sampleRate);
