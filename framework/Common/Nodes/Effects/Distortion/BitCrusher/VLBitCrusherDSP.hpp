#pragma once

#include "framework/core/VLPairedModuleDSP.hpp"
#include "platform/soundpipe/sp_bitcrush.hpp"

// The bit crusher's parameters, each limited by the kernel to its range; address 2 is the ramp
// duration in seconds (not in the tree).
//   bitDepth  1 to 24, 8      sampleRate  0 to 20000 Hz, 10000 (independent of the engine's rate)
struct VLBitCrusherParameters {
    // `holdRate` is the address of "sampleRate" (the kernel base has a member of that name).
    enum Address : AUParameterAddress { bitDepth = 0, holdRate = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        clampedRow({"bitDepth", "Bit Depth", bitDepth, 1.0f, 24.0f, AudioUnitParameterUnit::Generic, 8.0f}),
        clampedRow({"sampleRate", "Sample Rate (Hz)", holdRate, 0.0f, 20000.0f, AudioUnitParameterUnit::Hertz,
                    10000.0f}),
    };
};

// The bit crusher's kernel: the bit-crusher module as a paired-module kernel, its bit depth and
// hold rate fed from the ramps unchanged. At rate 0 every channel holds its last sample.
class VLBitCrusherDSP final
    : public VLPairedModuleDSP<VLBitCrusherDSP, VLBitCrusherParameters, sp_bitcrush, sp_bitcrush_create,
                               sp_bitcrush_destroy, sp_bitcrush_init> {
public:
    // Render thread.
    void load(sp_bitcrush& b) const noexcept {
        b.bitdepth = value(bitDepth);
        b.srate = value(holdRate);
    }
    static float compute(sp_bitcrush& b, float in) noexcept { return platform::soundpipe::bitcrushSample(b, in); }
};

// A new bit crusher kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createBitCrusherDSP(int channelCount, double sampleRate);
