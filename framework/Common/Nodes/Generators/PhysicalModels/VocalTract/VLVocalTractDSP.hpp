#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLModelDSP.hpp"
#include "platform/soundpipe/sp_vocwrapper.hpp"

// The vocal tract's parameters, none clamped: glottal frequency in Hz (160), tongue position
// (0.5), tongue diameter (1), tenseness (0.6) and nasality (0). Address 5 is the ramp duration.
struct VLVocalTractParameters {
    enum Address : AUParameterAddress {
        frequency = 0, tonguePosition = 1, tongueDiameter = 2, tenseness = 3, nasality = 4, rampDuration = 5
    };
    static constexpr VLNodeParameter table[] = {
        {"frequency", "Glottal frequency.", frequency, 0.0f, 22050.0f, AudioUnitParameterUnit::Hertz, 160.0f},
        {"tonguePosition", "Tongue position (0-1)", tonguePosition, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.5f},
        {"tongueDiameter", "Tongue diameter (0-1)", tongueDiameter, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 1.0f},
        {"tenseness", "Vocal tenseness. 0 = all breath. 1=fully saturated.", tenseness, 0.0f, 1.0f,
         AudioUnitParameterUnit::Generic, 0.6f},
        {"nasality", "Sets the velum size. Larger values of this creates more nasally sounds.", nasality, 0.0f, 1.0f,
         AudioUnitParameterUnit::Generic, 0.0f},
    };
};

// The vocal tract kernel: the waveguide tract of `sp_vocwrapper` at the ramped glottal frequency,
// tongue, tenseness and nasality, one sample per frame on every channel. `init` stops it: silent
// until started.
class VLVocalTractDSP final
    : public VLModelDSP<VLVocalTractDSP, VLVocalTractParameters, sp_vocwrapper, sp_vocwrapper_create,
                        sp_vocwrapper_destroy, sp_vocwrapper_compute> {
public:
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override {
        VLModelDSP::init(channelCount, sampleRate);
        stop();
    }
    bool prepare(sp_vocwrapper& module) noexcept {
        module.freq = 160.0f;
        module.pos = 0.5f;
        module.diam = 1.0f;
        module.tenseness = 0.6f;
        module.nasal = 0.0f;
        return sp_vocwrapper_init(sp, &module) == SP_OK;
    }
    // Render thread.
    void write(sp_vocwrapper& module) const noexcept {
        module.freq = value(frequency);
        module.pos = value(tonguePosition);
        module.diam = value(tongueDiameter);
        module.tenseness = value(tenseness);
        module.nasal = value(nasality);
    }
};

// A new vocal tract kernel, initialised and stopped; the caller owns it. Control thread.
VLDSPBase* createVocalTractDSP(int channelCount, double sampleRate);
