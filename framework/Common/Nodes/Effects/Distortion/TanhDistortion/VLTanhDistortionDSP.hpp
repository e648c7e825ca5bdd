#pragma once

#include "framework/core/VLPairedModuleDSP.hpp"
#include "platform/soundpipe/sp_dist.hpp"

// The tanh distortion's parameters, each limited by the kernel to its range; address 4 is the
// ramp duration in seconds (not in the tree).
//   pregain                  0 to 10, 2      postgain                 0 to 10, 0.5
//   positiveShapeParameter  -10 to 10, 0     negativeShapeParameter  -10 to 10, 0
struct VLTanhDistortionParameters {
    enum Address : AUParameterAddress {
        pregain = 0,
        postgain = 1,
        positiveShapeParameter = 2,
        negativeShapeParameter = 3,
        rampDuration = 4,
    };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter table[] = {
        clampedRow({"pregain", "Pregain", pregain, 0.0f, 10.0f, Unit::Generic, 2.0f}),
        clampedRow({"postgain", "Postgain", postgain, 0.0f, 10.0f, Unit::Generic, 0.5f}),
        clampedRow({"positiveShapeParameter", "Positive Shape Parameter", positiveShapeParameter, -10.0f, 10.0f,
                    Unit::Generic, 0.0f}),
        clampedRow({"negativeShapeParameter", "Negative Shape Parameter", negativeShapeParameter, -10.0f, 10.0f,
                    Unit::Generic, 0.0f}),
    };
};

// The tanh distortion's kernel: the distortion module as a paired-module kernel, its pre-gain,
// post-gain and the two shapes fed from the ramps unchanged.
class VLTanhDistortionDSP final
    : public VLPairedModuleDSP<VLTanhDistortionDSP, VLTanhDistortionParameters, sp_dist, sp_dist_create,
                               sp_dist_destroy, sp_dist_init> {
public:
    // The curve maps 0 to 0 and keeps no state.
    static constexpr bool kMemoryless = true;
    // Render thread.
    void load(sp_dist& d) const noexcept {
        d.pregain = value(pregain);
        d.postgain = value(postgain);
        d.shape1 = value(positiveShapeParameter);
        d.shape2 = value(negativeShapeParameter);
    }
    static float compute(sp_dist& d, float in) noexcept { return platform::soundpipe::distSample(d, in); }
};

// A new tanh distortion kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createTanhDistortionDSP(int channelCount, double sampleRate);
