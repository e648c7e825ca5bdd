#pragma once

#include "framework/core/StereoDelay.hpp"
#include "framework/core/VLEffectDSP.hpp"

#include <atomic>
#include <cstdint>

// The stereo delay's parameters; address 4 is the ramp duration in seconds (not in the tree).
//   time       seconds, 0 to 2, 0 (held at one sample at least), clamped, ramped
//   feedback   0 to 1, 0, clamped, ramped
//   dryWetMix  0 to 1, 0.5, clamped, ramped; 1 is the input alone, 0 the echoes alone
//   pingPong   on above 0.5, off otherwise; not ramped
struct VLStereoDelayParameters {
    enum Address : AUParameterAddress { time = 0, feedback = 1, dryWetMix = 2, pingPong = 3, rampDuration = 4 };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter table[] = {
        clampedRow({"time", "Delay time (Seconds)", time, 0.0f, 2.0f, Unit::Seconds, 0.0f}),
        clampedRow({"feedback", "Feedback (%)", feedback, 0.0f, 1.0f, Unit::Generic, 0.0f}),
        clampedRow({"dryWetMix", "Dry-Wet Mix", dryWetMix, 0.0f, 1.0f, Unit::Generic, 0.5f}),
        {"pingPong", "Ping-Pong Mode", pingPong, 0.0f, 1.0f, Unit::Boolean, 0.0f,
         kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable, false},
    };
};

// The stereo delay's kernel over the stereo delay engine, whose lines hold 2 s each.
//
// Notes: at every 8th frame of the buffer the ramps step and the engine takes the delay time,
// the feedback and the mix, and any requested ping-pong mode (with the lines' feedback); once
// every ramp rests, the rest of the buffer is one run and a ping-pong request waits for the next
// buffer. A requested clearing happens at the start of a buffer. The stereo rule of the effect
// frame applies. A stopped kernel passes its input through; a clear requested meanwhile still
// happens.
class VLStereoDelayDSP final : public VLEffectDSP<VLStereoDelayParameters, VLDSPBase> {
public:
    static constexpr double kMaximumDelayMs = 2000.0;

    ~VLStereoDelayDSP() override { delay_.deinit(); }

    // Both lines for 2 s, zeroed. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    // Both lines zeroed at once. Control thread, not rendering.
    void reset() noexcept override { delay_.clear(); }
    // Releases both lines. Control thread, not rendering.
    void deinit() noexcept override { delay_.deinit(); }
    // Requests both lines zeroed at the next render. Any thread.
    void clear() noexcept override { clearRequested_.store(true, std::memory_order_relaxed); }

    // The table's rows and ramp duration; ping-pong as a request. Any thread.
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
    float getParameter(AUParameterAddress address) noexcept override;

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // Started, rung out once quiet for the longest delay, over which the lines refill from
    // the quiet output; a cycle left out steps the ramps (and takes a clear request). Stopped,
    // it copies its input. Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override {
        return started() ? static_cast<std::uint32_t>(kMaximumDelayMs * sampleRate / 1000.0) + 1 : 0;
    }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override;

private:
    static constexpr std::uint32_t kScratchFrames = 64;

    // Hands the ramps' values and any ping-pong request to the engine.
    void applyChunk() noexcept;

    VeloraCore::StereoDelay delay_;
    std::atomic<bool> pingPongRequested_{false};
    std::atomic<bool> clearRequested_{false};
    float scratch_[kScratchFrames] = {};
};

// A new stereo delay kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createStereoDelayDSP(int channelCount, double sampleRate);
