#pragma once

#include "framework/core/VLDSPBase.hpp"
#include "framework/core/VLParameterRamp.hpp"

#include <cstdint>
#include <memory>

// The booster's kernel: channel 0 times the left gain, every further channel
// times the right gain, each gain gliding along its ramp.
//
// Parameters (address: name, unit, range):
//   0 leftGain      linear gain, 0 to 2 in the tree (any value is applied)
//   1 rightGain     linear gain, 0 to 2 in the tree
//   2 rampDuration  seconds; frames = whole sample rate × seconds, truncated
//   3 rampType      ramp-type raw value: 0 linear, 1 exponential, 2 logarithmic, 3 S-curve
// Notes: ramps step every 8 frames; between steps the held gain multiplies. Reading
// a gain gives its target. Render-time parameter events are ignored (the gains change
// through `setParameter`). A stopped kernel passes its input through and freezes its ramps.
class VLBoosterDSP final : public VLDSPBase {
public:
    enum Address : AUParameterAddress { leftGain = 0, rightGain = 1, rampDuration = 2, rampType = 3 };

    VLBoosterDSP();
    ~VLBoosterDSP() override;

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
    float getParameter(AUParameterAddress address) noexcept override;
    void start() noexcept override;
    void stop() noexcept override;

private:
    struct Ramps {
        VLParameterRamp leftGainRamp{1.0f, 10000, 0};
        VLParameterRamp rightGainRamp{1.0f, 10000, 0};
    };
    std::unique_ptr<Ramps> ramps_;
};

// A new booster kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createBoosterDSP(int channelCount, double sampleRate);
