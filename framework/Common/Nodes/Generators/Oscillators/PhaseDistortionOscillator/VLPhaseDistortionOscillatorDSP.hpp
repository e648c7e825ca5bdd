#pragma once

#include "framework/core/VLGeneratorDSP.hpp"
#include "platform/soundpipe/sp_pdhalf.hpp"
#include "platform/soundpipe/sp_phasor.hpp"
#include "platform/soundpipe/sp_tabread.hpp"

#include <atomic>
#include <cstdint>

// The phase-distortion oscillator's parameters, none clamped: frequency in Hz (440),
// amplitude (1), phase distortion (-1 to 1 in the tree, 0 none), detuning offset in Hz (0),
// detuning multiplier (1). Address 5 is the ramp duration in seconds.
struct VLPhaseDistortionOscillatorParameters {
    enum Address : AUParameterAddress {
        frequency = 0, amplitude = 1, phaseDistortion = 2, detuningOffset = 3, detuningMultiplier = 4, rampDuration = 5
    };
    static constexpr auto Generic = AudioUnitParameterUnit::Generic;
    static constexpr VLNodeParameter table[] = {
        {"frequency", "Frequency (Hz)", frequency, 0.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 440.0f},
        {"amplitude", "Amplitude", amplitude, 0.0f, 10.0f, Generic, 1.0f},
        {"phaseDistortion", "Amount of distortion, within the range [-1, 1]. 0 is no distortion.", phaseDistortion,
         -1.0f, 1.0f, Generic, 0.0f},
        {"detuningOffset", "Frequency offset (Hz)", detuningOffset, -1000.0f, 1000.0f, AudioUnitParameterUnit::Hertz,
         0.0f},
        {"detuningMultiplier", "Frequency detuning multiplier", detuningMultiplier, 0.9f, 1.11f, Generic, 1.0f},
    };
};

// The phase-distortion oscillator's kernel: a phase ramp at frequency x detuning multiplier +
// detuning offset, bent by the half-segment phase distortion, reads the wave table (0 to 1
// spans it), times the amplitude, one sample per frame on every channel.
//
// Notes: `init` (every allocation) binds the table set up last, starts the ramp at phase 0 and
// stops the kernel; `reset` restarts it. Without a table the kernel renders silence.
class VLPhaseDistortionOscillatorDSP final : public VLTableGeneratorDSP<VLPhaseDistortionOscillatorParameters> {
public:
    ~VLPhaseDistortionOscillatorDSP() override;
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    void deinit() noexcept override;
    void reset() noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

private:
    void destroyModules() noexcept;

    sp_phasor* phasor_ = nullptr;
    sp_pdhalf* pdhalf_ = nullptr;
    sp_tabread* tabread_ = nullptr;
    sp_ftbl* table_ = nullptr;
    std::atomic<bool> ready_{false};
};

// A new phase-distortion oscillator kernel, initialised and stopped; the caller owns it. Control thread.
VLDSPBase* createPhaseDistortionOscillatorDSP(int channelCount, double sampleRate);
