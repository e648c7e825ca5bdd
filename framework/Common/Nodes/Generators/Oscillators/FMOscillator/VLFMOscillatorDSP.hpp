#pragma once

#include "framework/core/VLGeneratorDSP.hpp"
#include "platform/soundpipe/sp_fosc.hpp"

#include <atomic>
#include <cstdint>

// The FM oscillator's parameters, each clamped to its bounds: base frequency 0 to 20000 Hz
// (440), carrier and modulating multipliers 0 to 1000 (1), modulation index 0 to 1000 (1),
// amplitude 0 to 10 (1). Address 5 is the ramp duration in seconds. No detuning.
struct VLFMOscillatorParameters {
    enum Address : AUParameterAddress {
        baseFrequency = 0, carrierMultiplier = 1, modulatingMultiplier = 2, modulationIndex = 3, amplitude = 4,
        rampDuration = 5
    };
    static constexpr auto flags = VLNodeParameter::kStandardFlags;
    static constexpr auto Generic = AudioUnitParameterUnit::Generic;
    static constexpr VLNodeParameter table[] = {
        {"baseFrequency", "Base Frequency (Hz)", baseFrequency, 0.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 440.0f,
         flags, true, true},
        {"carrierMultiplier", "Carrier Multiplier", carrierMultiplier, 0.0f, 1000.0f, Generic, 1.0f, flags, true, true},
        {"modulatingMultiplier", "Modulating Multiplier", modulatingMultiplier, 0.0f, 1000.0f, Generic, 1.0f, flags,
         true, true},
        {"modulationIndex", "Modulation Index", modulationIndex, 0.0f, 1000.0f, Generic, 1.0f, flags, true, true},
        {"amplitude", "Amplitude", amplitude, 0.0f, 10.0f, Generic, 1.0f, flags, true, true},
    };
};

// The FM oscillator's kernel: a carrier at base frequency x carrier multiplier whose frequency
// a modulator at base frequency x modulating multiplier moves by up to modulation index x the
// modulator's frequency, both reading the one wave table, times the amplitude.
//
// Notes: `init` (every allocation) binds the table set up last, starts both phases at 0 and
// stops the kernel; `reset` restarts them. Without a table the kernel renders silence.
class VLFMOscillatorDSP final : public VLTableGeneratorDSP<VLFMOscillatorParameters> {
public:
    ~VLFMOscillatorDSP() override;
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    void deinit() noexcept override;
    void reset() noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

private:
    sp_fosc* fosc_ = nullptr;
    sp_ftbl* table_ = nullptr;
    std::atomic<bool> ready_{false};
};

// A new FM oscillator kernel, initialised and stopped; the caller owns it. Control thread.
VLDSPBase* createFMOscillatorDSP(int channelCount, double sampleRate);
