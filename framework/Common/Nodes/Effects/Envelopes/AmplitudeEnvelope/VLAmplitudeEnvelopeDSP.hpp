#pragma once

#include "framework/core/VLEffectDSP.hpp"
#include "platform/soundpipe/sp_adsr.hpp"

#include <atomic>
#include <cstdint>

// The envelope's parameters, passed to the envelope module unclamped; address 4 is the ramp
// duration in seconds (not in the tree).
//   attackDuration   seconds, 0 to 99 in the tree, 0.1
//   decayDuration    seconds, 0 to 99, 0.1
//   sustainLevel     gain, 0 to 99 (above 1 amplifies), 1
//   releaseDuration  seconds, 0 to 99, 0.1
struct VLAmplitudeEnvelopeParameters {
    enum Address : AUParameterAddress {
        attackDuration = 0,
        decayDuration = 1,
        sustainLevel = 2,
        releaseDuration = 3,
        rampDuration = 4,
    };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter table[] = {
        {"attackDuration", "Attack time", attackDuration, 0.0f, 99.0f, Unit::Seconds, 0.1f},
        {"decayDuration", "Decay time", decayDuration, 0.0f, 99.0f, Unit::Seconds, 0.1f},
        {"sustainLevel", "Sustain Level", sustainLevel, 0.0f, 99.0f, Unit::Generic, 1.0f},
        {"releaseDuration", "Release time", releaseDuration, 0.0f, 99.0f, Unit::Seconds, 0.1f},
    };
};

// The envelope's kernel: one envelope module serves every channel; each output sample is the
// input sample times the envelope of its frame.
//
// Notes: `start` opens the gate and `stop` closes it (the started flag mirrors the gate), so a
// stopped envelope releases instead of passing its input through; a new kernel is started with
// its gate closed, silent until the first `start`. `reset` returns the module to idle and keeps
// the gate: with the gate open the next frame attacks again. Ramps step every 8 frames; the
// gate is read once per chunk of at most 64 frames.
class VLAmplitudeEnvelopeDSP final : public VLEffectDSP<VLAmplitudeEnvelopeParameters> {
public:
    VLAmplitudeEnvelopeDSP() = default;
    ~VLAmplitudeEnvelopeDSP() override;

    // The data record and a new module. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    // The module idle, its inputs at 0.1 s, 0.1 s, 1 and 0.1 s. Control thread, not rendering.
    void reset() noexcept override;
    // Destroys the module. Control thread, not rendering.
    void deinit() noexcept override;

    // Open and close the gate. Any thread (the one that plays notes).
    void start() noexcept override;
    void stop() noexcept override;

    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // Silent input gives silent output; an envelope that moves is rendered all the same, so
    // only an idle one under a closed gate is left out, and then only its ramps step.
    std::uint32_t silentInputTailFrames() const noexcept override { return idle() ? 0 : kUnboundedTail; }
    bool soundsWithoutInput() const noexcept override { return false; }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override { skipRamps(sampleTime, frames); }
    // Idle at 0 under a closed gate with its ramps at rest: a cycle writes zeros and moves nothing.
    bool rests() const noexcept override { return idle() && resting(); }
    bool skipMovesNothing() const noexcept override { return resting(); }

private:
    // Idle under a closed gate: what a cycle of it renders is silence. Render thread.
    bool idle() const noexcept {
        return adsr_ != nullptr && adsr_->stage == sp_adsr::Stage::idle && !adsr_->gateOpen &&
               !(gate_.load(std::memory_order_relaxed) > 0.0f);
    }

    void loadModule() noexcept;

    sp_adsr* adsr_ = nullptr;
    std::atomic<float> gate_{0.0f};
};

// A new envelope kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createAmplitudeEnvelopeDSP(int channelCount, double sampleRate);
