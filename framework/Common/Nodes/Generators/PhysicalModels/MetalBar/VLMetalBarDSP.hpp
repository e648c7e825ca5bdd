#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLModelDSP.hpp"
#include "platform/soundpipe/sp_bar.hpp"

// The metal bar's parameters, each clamped to its range: left and right end conditions (1 to 3:
// clamped, pivoting, free; 1), 30 dB decay time in seconds (0 to 10, 3), scan speed (0 to 100,
// 0.25), strike position (0 to 1, 0.2), strike velocity (0 to 1000, 500) and strike width (0 to
// 1, 0.05). Address 7 is the ramp duration. The tree gives the first four the hertz unit.
struct VLMetalBarParameters {
    enum Address : AUParameterAddress {
        leftBoundaryCondition = 0, rightBoundaryCondition = 1, decayDuration = 2, scanSpeed = 3, position = 4,
        strikeVelocity = 5, strikeWidth = 6, rampDuration = 7
    };
    static constexpr auto kFlags = VLNodeParameter::kStandardFlags;
    static constexpr VLNodeParameter table[] = {
        {"leftBoundaryCondition", "Boundary condition at left end of bar. 1 = clamped, 2 = pivoting, 3 = free",
         leftBoundaryCondition, 1.0f, 3.0f, AudioUnitParameterUnit::Hertz, 1.0f, kFlags, true, true},
        {"rightBoundaryCondition", "Boundary condition at right end of bar. 1 = clamped, 2 = pivoting, 3 = free",
         rightBoundaryCondition, 1.0f, 3.0f, AudioUnitParameterUnit::Hertz, 1.0f, kFlags, true, true},
        {"decayDuration", "30db decay time (in seconds).", decayDuration, 0.0f, 10.0f, AudioUnitParameterUnit::Hertz,
         3.0f, kFlags, true, true},
        {"scanSpeed", "Speed of scanning the output location.", scanSpeed, 0.0f, 100.0f, AudioUnitParameterUnit::Hertz,
         0.25f, kFlags, true, true},
        {"position", "Position along bar that strike occurs.", position, 0.0f, 1.0f, AudioUnitParameterUnit::Generic,
         0.2f, kFlags, true, true},
        {"strikeVelocity", "Normalized strike velocity", strikeVelocity, 0.0f, 1000.0f, AudioUnitParameterUnit::Generic,
         500.0f, kFlags, true, true},
        {"strikeWidth", "Spatial width of strike.", strikeWidth, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 0.05f,
         kFlags, true, true},
    };
};

// The metal bar kernel: the stiff bar of `sp_bar` (stiffness 3, high-frequency loss 0.0001),
// struck once per trigger, one sample per frame on every channel. Started from construction.
class VLMetalBarDSP final
    : public VLModelDSP<VLMetalBarDSP, VLMetalBarParameters, sp_bar, sp_bar_create, sp_bar_destroy, sp_bar_compute> {
public:
    // Control thread, not rendering.
    bool prepare(sp_bar& module) noexcept { return sp_bar_init(sp, &module, 3.0f, 0.0001f) == SP_OK; }
    // Render thread.
    void write(sp_bar& module) const noexcept {
        module.bcL = value(leftBoundaryCondition);
        module.bcR = value(rightBoundaryCondition);
        module.T30 = value(decayDuration);
        module.scan = value(scanSpeed);
        module.pos = value(position);
        module.vel = value(strikeVelocity);
        module.wid = value(strikeWidth);
    }
};

// A new metal bar kernel, initialised and started; the caller owns it. Control thread.
VLDSPBase* createMetalBarDSP(int channelCount, double sampleRate);
