#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLModelDSP.hpp"
#include "platform/soundpipe/sp_pluck.hpp"

// The plucked string's parameters, not clamped: frequency in Hz (110) and amplitude (0.5).
// Address 2 is the ramp duration.
struct VLPluckedStringParameters {
    enum Address : AUParameterAddress { frequency = 0, amplitude = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        {"frequency",
         "Variable frequency. Values less than the initial frequency  will be doubled until it is greater than that.",
         frequency, 0.0f, 22000.0f, AudioUnitParameterUnit::Hertz, 110.0f},
        {"amplitude", "Amplitude", amplitude, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.5f},
    };
};

// The plucked string kernel: the delay-loop string of `sp_pluck` (lowest frequency 110 Hz; lower
// frequencies sound in the octave above it), plucked once per trigger, one sample per frame on
// every channel. Started from construction.
class VLPluckedStringDSP final
    : public VLModelDSP<VLPluckedStringDSP, VLPluckedStringParameters, sp_pluck, sp_pluck_create, sp_pluck_destroy,
                        sp_pluck_compute> {
public:
    static constexpr AUParameterAddress kFrequency = frequency;
    static constexpr AUParameterAddress kAmplitude = amplitude;

    // Plucks at `frequency` and `amplitude`, set without a glide. Any thread.
    void triggerFrequencyAmplitude(float f, float a) noexcept override { armWithValues(f, a); }

    // Control thread, not rendering.
    bool prepare(sp_pluck& module) noexcept {
        module.amp = 0.5f;
        module.freq = 110.0f;
        return sp_pluck_init(sp, &module, 110.0f) == SP_OK;
    }
    // Render thread.
    void write(sp_pluck& module) const noexcept {
        module.freq = value(frequency);
        module.amp = value(amplitude);
    }
};

// A new plucked string kernel, initialised and started; the caller owns it. Control thread.
VLDSPBase* createPluckedStringDSP(int channelCount, double sampleRate);
