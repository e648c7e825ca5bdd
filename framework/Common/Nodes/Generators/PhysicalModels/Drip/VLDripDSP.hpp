#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLModelDSP.hpp"
#include "platform/soundpipe/sp_drip.hpp"

// The drip's parameters, each clamped to its range: intensity (0 to 100, 10 drops per second),
// damping factor (0 to 2, 0.2), energy return (0 to 100, 0), the three resonances in Hz (0 to
// 22000: 450, 600, 750) and amplitude (0 to 1, 0.3). Address 7 is the ramp duration.
struct VLDripParameters {
    enum Address : AUParameterAddress {
        intensity = 0, dampingFactor = 1, energyReturn = 2, mainResonantFrequency = 3, firstResonantFrequency = 4,
        secondResonantFrequency = 5, amplitude = 6, rampDuration = 7
    };
    static constexpr auto kFlags = VLNodeParameter::kStandardFlags;
    static constexpr VLNodeParameter table[] = {
        {"intensity", "The intensity of the dripping sounds.", intensity, 0.0f, 100.0f, AudioUnitParameterUnit::Generic,
         10.0f, kFlags, true, true},
        {"dampingFactor", "The damping factor. Maximum value is 2.0.", dampingFactor, 0.0f, 2.0f,
         AudioUnitParameterUnit::Generic, 0.2f, kFlags, true, true},
        {"energyReturn", "The amount of energy to add back into the system.", energyReturn, 0.0f, 100.0f,
         AudioUnitParameterUnit::Generic, 0.0f, kFlags, true, true},
        {"mainResonantFrequency", "Main resonant frequency.", mainResonantFrequency, 0.0f, 22000.0f,
         AudioUnitParameterUnit::Hertz, 450.0f, kFlags, true, true},
        {"firstResonantFrequency", "The first resonant frequency.", firstResonantFrequency, 0.0f, 22000.0f,
         AudioUnitParameterUnit::Hertz, 600.0f, kFlags, true, true},
        {"secondResonantFrequency", "The second resonant frequency.", secondResonantFrequency, 0.0f, 22000.0f,
         AudioUnitParameterUnit::Hertz, 750.0f, kFlags, true, true},
        {"amplitude", "Amplitude.", amplitude, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.3f, kFlags, true, true},
    };
};

// The drip kernel: the water drops of `sp_drip` (de-attack 0.9 s), sounding once per trigger,
// one sample per frame on every channel. Started from construction.
class VLDripDSP final
    : public VLModelDSP<VLDripDSP, VLDripParameters, sp_drip, sp_drip_create, sp_drip_destroy, sp_drip_compute> {
public:
    // Control thread, not rendering.
    bool prepare(sp_drip& module) noexcept { return sp_drip_init(sp, &module, 0.9f) == SP_OK; }
    // Render thread.
    void write(sp_drip& module) const noexcept {
        module.num_tubes = value(intensity);
        module.damp = value(dampingFactor);
        module.shake_max = value(energyReturn);
        module.freq = value(mainResonantFrequency);
        module.freq1 = value(firstResonantFrequency);
        module.freq2 = value(secondResonantFrequency);
        module.amp = value(amplitude);
    }
};

// A new drip kernel, initialised and started; the caller owns it. Control thread.
VLDSPBase* createDripDSP(int channelCount, double sampleRate);
