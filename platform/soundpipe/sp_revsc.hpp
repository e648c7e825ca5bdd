#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>
#include <memory>

// Stereo reverberator module: an eight-line feedback delay network.
//
// Inputs: `feedback` (0 to 1, the gain of each pass through the network: the length of the
// tail) and `lpfreq` (Hz, the cutoff of the one-pole low-pass in every line: the brightness of
// the tail).
//
// Per frame each line's delayed output o_k is read with linear interpolation; the lossless
// scattering junction gives each line s - o_k with s = (2/8) sum o_k (a Householder
// reflection), which passes the feedback gain, the line's low-pass and a 5 Hz DC blocker
// before it enters the line with the input (left into the even lines, right into the odd
// ones). Left out = 0.35 x the even lines' outputs, right out = 0.35 x the odd ones'. Every
// element of the loop has gain 1 or less, so a feedback of 1 stays bounded. Each line's
// delay (61 to 112 ms) drifts by up to 1 ms along straight segments toward random targets
// drawn about once per second from a source seeded by the data record at init: the same
// record state gives the same render. States that fade below 1e-25 are flushed to 0.
// Reference: the feedback delay network reverberator of Jot and Chaigne, with the modulated
// delays and Householder feedback of Sean Costello's design as described in the literature.
struct sp_revsc {
    static constexpr int kLines = 8;

    struct Line {
        std::unique_ptr<float[]> buffer;
        std::int32_t size = 0;
        std::int32_t write = 0;
        float baseDelay = 0.0f;   // samples
        float offset = 0.0f;      // current drift, samples
        float increment = 0.0f;   // drift per frame
        std::int32_t countdown = 0;
        float rateHz = 1.0f;
        float lowpass = 0.0f;     // low-pass state
        float blockerIn = 0.0f;   // DC blocker states
        float blockerOut = 0.0f;
        float output = 0.0f;      // the delayed sample of this frame
    };

    SPFLOAT feedback = 0.97f;
    SPFLOAT lpfreq = 10000.0f;

    double sampleRate = 44100.0;
    double driftDepth = 0.0;      // samples
    float cachedCutoff = -1.0f;
    float lowpassCoefficient = 0.0f;
    float blockerPole = 0.0f;
    std::uint32_t random = 0;
    std::uint32_t pendingSkip = 0; // frames skipped whose drift has not been moved yet
    Line lines[kLines];
};

// Creates a reverberator into *p; SP_OK on success. Control thread.
int sp_revsc_create(sp_revsc** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_revsc_destroy(sp_revsc** p);

// Sizes and zeroes the lines for the record's rate, feedback 0.97 and cutoff 10000 Hz, and
// seeds the drift from the record's random state. Control thread.
int sp_revsc_init(sp_data* sp, sp_revsc* p);

// One frame: reads *in1 (left) and *in2 (right) before writing *out1 and *out2. Render thread.
int sp_revsc_compute(sp_data* sp, sp_revsc* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out1,
                     SPFLOAT* out2);

namespace platform::soundpipe {

// One frame of both sides. Render thread.
void revscFrame(sp_revsc& p, float inLeft, float inRight, float& outLeft, float& outRight) noexcept;
// Frames of quiet output after which the network holds nothing that can be heard: twice the
// longest line, over which every line refills from the quiet lines. Render thread.
std::uint32_t revscTailFrames(const sp_revsc& p) noexcept;
// Moves the drift and the write positions over `frames` frames as rendering them would,
// without reading or writing the lines (which hold nothing that can be heard): the frames are
// counted, and the drift moved over all of them at once before the next rendered frame (or
// when many have gathered). Render thread.
void revscSkip(sp_revsc& p, std::uint32_t frames) noexcept;
// Moves the drift over the skipped frames gathered so far (`revscFrame` does it first).
// Render thread.
void revscCatchUp(sp_revsc& p) noexcept;

} // namespace platform::soundpipe
