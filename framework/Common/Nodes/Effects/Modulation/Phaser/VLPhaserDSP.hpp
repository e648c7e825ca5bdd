#pragma once

#include "framework/core/VLStereoModuleDSP.hpp"
#include "platform/soundpipe/sp_phaser.hpp"

#include <cstdint>

// The phaser's parameters, each limited by the kernel to its range; address 9 is the ramp
// duration in seconds (not in the tree).
//   notchMinimumFrequency  20 to 5000 Hz, 100     notchMaximumFrequency  20 to 10000 Hz, 800
//   notchWidth             10 to 5000 Hz, 1000    notchFrequency         1.1 to 4, 1.5 (ratio)
//   vibratoMode            0 direct, 1 vibrato    depth                  0 to 1, 1
//   feedback               0 to 1, 0              inverted               0 or 1, 0
//   lfoBPM                 24 to 360, 30 (sweeps per minute)
struct VLPhaserParameters {
    enum Address : AUParameterAddress {
        notchMinimumFrequency = 0,
        notchMaximumFrequency = 1,
        notchWidth = 2,
        notchFrequency = 3,
        vibratoMode = 4,
        depth = 5,
        feedback = 6,
        inverted = 7,
        lfoBPM = 8,
        rampDuration = 9,
    };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter table[] = {
        clampedRow({"notchMinimumFrequency", "Notch Minimum Frequency", notchMinimumFrequency, 20.0f, 5000.0f,
                    Unit::Hertz, 100.0f}),
        clampedRow({"notchMaximumFrequency", "Notch Maximum Frequency", notchMaximumFrequency, 20.0f, 10000.0f,
                    Unit::Hertz, 800.0f}),
        clampedRow({"notchWidth", "Between 10 and 5000", notchWidth, 10.0f, 5000.0f, Unit::Hertz, 1000.0f}),
        clampedRow({"notchFrequency", "Between 1.1 and 4", notchFrequency, 1.1f, 4.0f, Unit::Hertz, 1.5f}),
        clampedRow({"vibratoMode", "Direct or Vibrato (default)", vibratoMode, 0.0f, 1.0f, Unit::Generic, 1.0f}),
        clampedRow({"depth", "Between 0 and 1", depth, 0.0f, 1.0f, Unit::Generic, 1.0f}),
        clampedRow({"feedback", "Between 0 and 1", feedback, 0.0f, 1.0f, Unit::Generic, 0.0f}),
        clampedRow({"inverted", "1 or 0", inverted, 0.0f, 1.0f, Unit::Generic, 0.0f}),
        clampedRow({"lfoBPM", "Between 24 and 360", lfoBPM, 24.0f, 360.0f, Unit::Generic, 30.0f}),
    };
};

// The phaser's kernel: the stereo phaser module over channels 0 and 1 (see sp_phaser), fed
// from the ramps of the table every run of frames; the module's "level" input keeps its 0 dB.
//
// Notes: ramps step every 8 frames, also while stopped; a stopped kernel passes its input
// through and keeps the module's state; `reset` clears it. The stereo rule of the effect
// frame applies (one channel feeds both sides).
class VLPhaserDSP final : public VLStereoModuleDSP<VLPhaserDSP, VLPhaserParameters, sp_phaser, sp_phaser_create,
                                                   sp_phaser_destroy, sp_phaser_init> {
public:
    // Render thread.
    void load(sp_phaser& p) const noexcept {
        p.MinNotch1Freq = value(notchMinimumFrequency);
        p.MaxNotch1Freq = value(notchMaximumFrequency);
        p.Notch_width = value(notchWidth);
        p.NotchFreq = value(notchFrequency);
        p.VibratoMode = value(vibratoMode);
        p.depth = value(depth);
        p.feedback_gain = value(feedback);
        p.invert = value(inverted);
        p.lfobpm = value(lfoBPM);
    }
    static void frame(sp_phaser& p, float inLeft, float inRight, float& outLeft, float& outRight) noexcept {
        platform::soundpipe::phaserFrame(p, inLeft, inRight, outLeft, outRight);
    }
    // Rung out once quiet for a tenth of a second; a cycle left out moves the sweep.
    static std::uint32_t tailFrames(const sp_phaser& p) noexcept {
        return static_cast<std::uint32_t>(p.sampleRate / 10.0) + 1;
    }
    static void skip(sp_phaser& p, std::uint32_t frames) noexcept { platform::soundpipe::phaserSkip(p, frames); }
};

// A new phaser kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createPhaserDSP(int channelCount, double sampleRate);
