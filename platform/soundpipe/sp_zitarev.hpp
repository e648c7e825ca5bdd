#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_eqfil.hpp"

#include <cstdint>
#include <vector>

// Stereo feedback-delay-network reverberator module: two in, two out.
//
// Inputs: `in_delay` (pre-delay, ms, held to 0...1000), `lf_x` (crossover between the low and
// the middle band, Hz), `rt60_low` and `rt60_mid` (60 dB decay times of the two bands, s; 0 or
// less: no recirculation), `hf_damping` (the frequency, Hz, where the high-band decay time is
// half the middle band's), `eq1_freq`, `eq1_level`, `eq2_freq`, `eq2_level` (two Regalia-Mitra
// peaking sections on each output, Hz and dB, bandwidth equal to the frequency), `mix` (0 all
// dry, 1 all wet) and `level` (output gain in dB; the never-written 0 is unity).
//
// The pre-delayed inputs feed eight lines of 56 to 117 ms (left into the even, right into the odd
// ones), each through an all-pass diffuser (gain 0.6). Each line's output is split at the
// crossover by a one-pole low-pass and its bands scaled by the per-pass gains of their decay
// times (10^(-3 x length / rt60)); a one-pole low-pass per line, tuned so that its gain at
// `hf_damping` is the middle band's per-pass gain, gives that frequency half the decay time.
// The eight outputs are mixed by a lossless 8 x 8 Hadamard matrix (scaled by 1/sqrt 8) and fed
// back. The left output sums the even lines, the right the odd ones, each through the two
// equaliser sections. Derived values are recomputed only when an input changes.
// References: J.-M. Jot, A. Chaigne, "Digital Delay Networks for Designing Artificial
// Reverberators", AES 90th Convention, 1991 (the network and its decay filters); P. A. Regalia,
// S. K. Mitra, 1987 (the equalisers, through sp_eqfil).
struct sp_zitarev {
    SPFLOAT in_delay = 60.0f;
    SPFLOAT lf_x = 200.0f;
    SPFLOAT rt60_low = 3.0f;
    SPFLOAT rt60_mid = 2.0f;
    SPFLOAT hf_damping = 6000.0f;
    SPFLOAT eq1_freq = 315.0f;
    SPFLOAT eq1_level = 0.0f;
    SPFLOAT eq2_freq = 1500.0f;
    SPFLOAT eq2_level = 0.0f;
    SPFLOAT mix = 1.0f;
    SPFLOAT level = 0.0f;

    static constexpr int kLines = 8;
    struct Line {
        std::uint32_t offset = 0, length = 1, position = 0;             // the delay
        std::uint32_t diffuserOffset = 0, diffuserLength = 1, diffuserPosition = 0;
        float split = 0.0f;   // the crossover low-pass state
        float damp = 0.0f;    // the damping low-pass state
        float lowGain = 0.0f, midGain = 0.0f, dampPole = 0.0f;
    };
    std::vector<SPFLOAT> memory;
    Line lines[kLines];
    std::uint32_t preOffset[2] = {0, 0};
    std::uint32_t preLength = 1;
    std::uint32_t prePosition = 0;
    std::uint32_t preDelay = 0;
    float feedback[kLines] = {};
    float splitCoefficient = 0.0f;
    float wetGain = 1.0f;
    sp_eqfil eq[2][2];
    double rate = 44100.0;
    // The inputs the derived values were computed for.
    float cached[11] = {};
};

namespace platform::soundpipe {

// Recomputes every derived value of `p` for its present inputs. Render or control thread.
void zitarevUpdate(sp_zitarev& p) noexcept;

// One frame of `p`; the outputs may share memory with the inputs. Render thread.
void zitarevFrame(sp_zitarev& p, float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

} // namespace platform::soundpipe

// Creates a reverberator into *p; SP_OK on success. Control thread.
int sp_zitarev_create(sp_zitarev** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_zitarev_destroy(sp_zitarev** p);

// Silent lines for the record's rate and the defaults above (SP_NOT_OK without memory; such a
// module renders silence). Control thread.
int sp_zitarev_init(sp_data* sp, sp_zitarev* p);

// One frame: reads *in1 and *in2 before writing *out1 and *out2. Render thread.
int sp_zitarev_compute(sp_data* sp, sp_zitarev* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out1,
                       SPFLOAT* out2);
