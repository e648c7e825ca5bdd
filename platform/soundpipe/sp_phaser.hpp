#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

// Stereo phaser module: four notch sections of second-order all-passes per side, swept by a
// sine oscillator, with feedback around the sections and a dry/swept mix.
//
// Inputs (the module's own labels): `MinNotch1Freq` and `MaxNotch1Freq` (Hz, the range the
// first notch sweeps), `Notch_width` ("Notch width", Hz), `NotchFreq` (the ratio between one
// notch frequency and the next), `VibratoMode` (1: the swept signal alone; 0: input and swept
// signal mixed by `depth`), `depth` (0 to 1), `feedback_gain` ("feedback gain"), `invert`
// (1 negates the swept signal), `level` (dB applied to the input; 0 is unity) and `lfobpm`
// (sweep rate in cycles per minute).
//
// Signal path per side: u = level x + fb y[n-1]; y = A4(A3(A2(A1(u)))); out = s y in vibrato
// mode, else (1 - depth/2) level x + s (depth/2) y, with s = -1 when inverted. Section i is
// the all-pass (R^2 + a1 z^-1 + z^-2) / (1 + a1 z^-1 + R^2 z^-2), a1 = -2 R cos(2 pi f_i / sr),
// R = exp(-pi width / sr) (width at least 1 Hz), whose phase passes -pi at f_i;
// f_i = f_1 NotchFreq^(i-1). The sweep is f_1 = min + (max - min) (1 + sin(2 pi phase)) / 2
// on the left and a quarter period ahead on the right. The sweep and the coefficients are
// evaluated every 16 frames (at 6 sweeps a second the notch moves by well under 1 % between
// evaluations). The feedback magnitude is held at 0.95 at most: the all-pass chain has gain 1
// at every frequency, so a loop gain below 1 keeps the module
// bounded at a feedback input of 1. Notch frequencies stay below 0.49 of the sample rate.
// Reference: J. O. Smith, "Physical Audio Signal Processing", the phaser built from
// second-order all-pass notch sections (also the Faust library's phaser2).
struct sp_phaser {
    static constexpr int kSections = 4;
    static constexpr int kUpdateFrames = 16;
    static constexpr float kMaximumFeedback = 0.95f;

    SPFLOAT MinNotch1Freq = 100.0f;
    SPFLOAT MaxNotch1Freq = 800.0f;
    SPFLOAT Notch_width = 1000.0f;
    SPFLOAT NotchFreq = 1.5f;
    SPFLOAT VibratoMode = 1.0f;
    SPFLOAT depth = 1.0f;
    SPFLOAT feedback_gain = 0.0f;
    SPFLOAT invert = 0.0f;
    SPFLOAT level = 0.0f;
    SPFLOAT lfobpm = 30.0f;

    // Derived values and the inputs they were derived from.
    double sampleRate = 44100.0;
    float cachedWidth = -1.0f;
    float radius = 0.0f;
    float radiusSquared = 0.0f;
    float cachedLevel = 0.0f;
    float levelGain = 1.0f;
    float cachedBpm = -1.0f;
    double phaseIncrement = 0.0;

    // Running state.
    double phase = 0.0;                   // sweep phase in cycles, 0 to 1
    int countdown = 0;                    // frames until the next sweep evaluation
    float a1[2][kSections] = {};          // per side and section
    float s1[2][kSections] = {};          // transposed direct form II state
    float s2[2][kSections] = {};
    float feedback[2] = {};               // y[n-1] per side
};

namespace platform::soundpipe {

// Evaluates the sweep and the section coefficients of both sides. Render thread.
void phaserSweep(sp_phaser& p) noexcept;

// Moves the sweep over `frames` frames as rendering them would, leaving the coefficients of
// the last sweep evaluation among them, without touching the sections' signal. Render thread.
void phaserSkip(sp_phaser& p, std::uint32_t frames) noexcept;

// One frame of both sides; the outputs may share memory with the inputs. Render thread.
inline void phaserFrame(sp_phaser& p, float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    if (p.countdown <= 0) phaserSweep(p);
    --p.countdown;
    p.phase += p.phaseIncrement;
    if (p.phase >= 1.0) p.phase -= 1.0;

    const float fb = std::fmin(std::fmax(p.feedback_gain, -sp_phaser::kMaximumFeedback), sp_phaser::kMaximumFeedback);
    const float sign = p.invert >= 0.5f ? -1.0f : 1.0f;
    const bool vibrato = p.VibratoMode >= 0.5f;
    const float halfDepth = 0.5f * p.depth;
    const float r2 = p.radiusSquared;
    const float in[2] = {inLeft * p.levelGain, inRight * p.levelGain};
    float out[2];
    for (int side = 0; side < 2; ++side) {
        float x = in[side] + fb * p.feedback[side];
        for (int i = 0; i < sp_phaser::kSections; ++i) {
            const float a = p.a1[side][i];
            const float y = r2 * x + p.s1[side][i];
            p.s1[side][i] = a * x - a * y + p.s2[side][i];
            p.s2[side][i] = x - r2 * y;
            x = y;
        }
        p.feedback[side] = x;
        out[side] = vibrato ? sign * x : (1.0f - halfDepth) * in[side] + sign * halfDepth * x;
    }
    outLeft = out[0];
    outRight = out[1];
}

} // namespace platform::soundpipe

// Creates a phaser into *p; SP_OK on success. Control thread.
int sp_phaser_create(sp_phaser** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_phaser_destroy(sp_phaser** p);

// Sets the inputs to their initial values (100, 800, 1000, 1.5, 1, 1, 0, 0, 0 dB, 30) and
// clears the state, for the record's rate. Control thread.
int sp_phaser_init(sp_data* sp, sp_phaser* p);

// One frame: reads *in1 (left) and *in2 (right) before writing *out1 and *out2. Render thread.
int sp_phaser_compute(sp_data* sp, sp_phaser* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out1,
                      SPFLOAT* out2);
