#pragma once

#include "framework/core/VLGeneratorDSP.hpp"
#include "platform/soundpipe/sp_blsquare.hpp"

#include <cstdint>

// The pulse-width oscillator's parameters, none clamped: frequency in Hz (440), amplitude
// (1), pulse width as the duty cycle (0.5, a square), detuning offset in Hz (0) and detuning
// multiplier (1). Address 5 is the ramp duration in seconds. The tree
// lists the rows' ranges; "amplitude" carries the hertz unit.
struct VLPWMOscillatorParameters {
    enum Address : AUParameterAddress {
        frequency = 0, amplitude = 1, pulseWidth = 2, detuningOffset = 3, detuningMultiplier = 4, rampDuration = 5
    };
    static constexpr VLNodeParameter table[] = {
        {"frequency", "Frequency (Hz)", frequency, 0.0f, 20000.0f, AudioUnitParameterUnit::Hertz, 440.0f},
        {"amplitude", "Amplitude", amplitude, 0.0f, 10.0f, AudioUnitParameterUnit::Hertz, 1.0f},
        {"pulseWidth", "Pulse Width", pulseWidth, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.5f},
        {"detuningOffset", "Frequency offset (Hz)", detuningOffset, -1000.0f, 1000.0f, AudioUnitParameterUnit::Hertz,
         0.0f},
        {"detuningMultiplier", "Frequency detuning multiplier", detuningMultiplier, 0.9f, 1.11f,
         AudioUnitParameterUnit::Generic, 1.0f},
    };
};

// The pulse-width oscillator's kernel: a band-limited pulse at frequency x detuning
// multiplier + detuning offset, of the ramped amplitude and pulse width, one sample per frame
// on every channel.
//
// Notes: ramps glide over 10000 frames until a ramp duration is set and step every 8 frames;
// the module's fields are written every frame. `init` (every allocation) makes a fresh module
// and stops the kernel; `reset` restarts the module's cycle. Silence while stopped.
class VLPWMOscillatorDSP final : public VLGeneratorDSP<VLPWMOscillatorParameters> {
public:
    ~VLPWMOscillatorDSP() override;
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    void deinit() noexcept override;
    void reset() noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

private:
    sp_blsquare* blsquare_ = nullptr;
};

// A new pulse-width oscillator kernel, initialised and stopped; the caller owns it. Control thread.
VLDSPBase* createPWMOscillatorDSP(int channelCount, double sampleRate);
