#pragma once

#include "framework/core/VLGeneratorDSP.hpp"
#include "platform/soundpipe/sp_osc.hpp"

#include <atomic>
#include <cstdint>

// The table oscillator's parameters, each clamped to its bounds: frequency 0 to 20000 Hz
// (440), amplitude 0 to 10 (1), detuning offset -1000 to 1000 Hz (0), detuning multiplier
// 0.9 to 1.11 (1). Address 4 is the ramp duration in seconds.
struct VLOscillatorParameters {
    enum Address : AUParameterAddress { frequency = 0, amplitude = 1, detuningOffset = 2, detuningMultiplier = 3,
                                        rampDuration = 4 };
    static constexpr auto flags = VLNodeParameter::kStandardFlags;
    static constexpr VLNodeParameter table[] = {
        {"frequency", "Frequency (Hz)", frequency, 0.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 440.0f, flags,
         true, true},
        {"amplitude", "Amplitude", amplitude, 0.0f, 10.0f, AudioUnitParameterUnit::Generic, 1.0f, flags, true, true},
        {"detuningOffset", "Frequency offset (Hz)", detuningOffset, -1000.0f, 1000.0f, AudioUnitParameterUnit::Hertz,
         0.0f, flags, true, true},
        {"detuningMultiplier", "Frequency detuning multiplier", detuningMultiplier, 0.9f, 1.11f,
         AudioUnitParameterUnit::Generic, 1.0f, flags, true, true},
    };
};

// The table oscillator's kernel: one wave table read with linear interpolation at frequency x
// detuning multiplier + detuning offset, times the amplitude, one sample per frame on every
// channel.
//
// Notes: `init` (every allocation) binds the table set up last, starts the module at phase 0
// and stops the kernel; `reset` restarts the cycle. Without a table (or with an empty one) the
// kernel renders silence. Reference: the interpolating table oscillator ("oscili").
class VLOscillatorDSP final : public VLTableGeneratorDSP<VLOscillatorParameters> {
public:
    ~VLOscillatorDSP() override;
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    void deinit() noexcept override;
    void reset() noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

private:
    sp_osc* osc_ = nullptr;
    sp_ftbl* table_ = nullptr;
    std::atomic<bool> ready_{false};
};

// A new table oscillator kernel, initialised and stopped; the caller owns it. Control thread.
VLDSPBase* createOscillatorDSP(int channelCount, double sampleRate);
