#pragma once

#include "framework/core/VLNodeDSP.hpp"
#include "framework/core/VLParameterRamp.hpp"

#include <cstdint>

// The booster's parameters: left and right linear gain, 0 to 2 in the tree (any value is
// applied), both starting at 1. Address 2 is the ramp duration in seconds, address 3 the
// ramp-type raw value (0 linear, 1 exponential, 2 logarithmic, 3 S-curve); neither is in the tree.
struct VLBoosterParameters {
    enum Address : AUParameterAddress { leftGain = 0, rightGain = 1, rampDuration = 2, rampType = 3 };
    static constexpr VLNodeParameter table[] = {
        {"leftGain", "Left Boosting Amount", leftGain, 0.0f, 2.0f, AudioUnitParameterUnit::LinearGain, 1.0f},
        {"rightGain", "Right Boosting Amount", rightGain, 0.0f, 2.0f, AudioUnitParameterUnit::LinearGain, 1.0f},
    };
};

// The booster's kernel: channel 0 times the left gain, every further channel times the
// right gain, each gain gliding along its ramp's curve.
//
// Notes: ramps step every 8 frames; between steps the held gain multiplies. Reading a gain
// gives its target; reading the ramp type gives 0. Render-time parameter events are ignored.
// A stopped kernel passes its input through and freezes its ramps.
class VLBoosterDSP final : public VLNodeDSP<VLBoosterParameters, VLParameterRamp> {
public:
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // A gain has no tail; a cycle left out steps the ramps of a started kernel. Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override {
        if (started()) skipRamps(sampleTime, frames);
    }
    // A gain holds no state of its own: with its ramps settled, or frozen while stopped, a
    // cycle from silence gives silence and steps nothing.
    bool rests() const noexcept override { return !started() || resting(); }
    bool skipMovesNothing() const noexcept override { return rests(); }
    // The table's rows and ramp duration, and the ramp type of both ramps. Any thread.
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
};

// A new booster kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createBoosterDSP(int channelCount, double sampleRate);
