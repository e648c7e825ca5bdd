#pragma once

#include "framework/core/VLPairedModuleDSP.hpp"
#include "platform/soundpipe/sp_vdelay.hpp"

#include <atomic>
#include <cstdint>

// The variable delay's parameters, each limited by the kernel to its range; address 2 is the
// ramp duration in seconds (not in the tree).
//   time  0 to 10 s, 0 (under one sample: one sample)      feedback  0 to 1, 0
struct VLVariableDelayParameters {
    enum Address : AUParameterAddress { time = 0, feedback = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        clampedRow({"time", "Delay time (Seconds)", time, 0.0f, 10.0f, AudioUnitParameterUnit::Seconds, 0.0f}),
        clampedRow({"feedback", "Feedback (%)", feedback, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.0f}),
    };
};

// The line length of each of the kernel's modules, in seconds.
inline constexpr float kVariableDelayLineSeconds = 10.0f;

// Initialises a variable-delay module with the kernel's line length. Control thread.
inline int initVariableDelayLine(sp_data* sp, sp_vdelay* p) { return sp_vdelay_init(sp, p, kVariableDelayLineSeconds); }

// The variable delay's kernel: the variable-delay module as a paired-module kernel (lines of
// 10 s), time and feedback fed from the ramps unchanged; the output is the delayed signal alone.
// `clear()` is a request the render thread takes up at its next `process`, silencing both lines.
class VLVariableDelayDSP final
    : public VLPairedModuleDSP<VLVariableDelayDSP, VLVariableDelayParameters, sp_vdelay, sp_vdelay_create,
                               sp_vdelay_destroy, initVariableDelayLine> {
    using Paired = VLPairedModuleDSP<VLVariableDelayDSP, VLVariableDelayParameters, sp_vdelay, sp_vdelay_create,
                                     sp_vdelay_destroy, initVariableDelayLine>;

public:
    // Any thread.
    void clear() noexcept override { clearRequested_.store(true, std::memory_order_release); }
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    void load(sp_vdelay& d) const noexcept {
        d.del = value(time);
        d.feedback = value(feedback);
    }
    static float compute(sp_vdelay& d, float in) noexcept { return platform::soundpipe::vdelaySample(d, in); }

private:
    std::atomic<bool> clearRequested_{false};
};

// A new variable delay kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createVariableDelayDSP(int channelCount, double sampleRate);
