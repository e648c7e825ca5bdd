#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>
#include <vector>

// Chowning reverberator module: three all-passes in series, four combs in parallel on their
// output, and an output delay; mono, no inputs besides the signal; the output is the
// reverberation alone.
//
// At 44100 Hz (lengths scale with the rate): all-passes of 1051, 337 and 113 samples with
// coefficient 0.7; combs of 4799, 4999, 5399 and 5801 samples with loop gains 0.742, 0.733,
// 0.715 and 0.697; an output delay of 13 ms. The comb sum is scaled by 1/4.
// Reference: J. M. Chowning's reverberator after M. R. Schroeder, "Natural Sounding
// Artificial Reverberation", J. Audio Eng. Soc. 10(3), 1962, in the lengths and gains its
// published descriptions give.
struct sp_jcrev {
    // One delay line inside `memory`.
    struct Line {
        std::uint32_t offset = 0;
        std::uint32_t length = 1;
        std::uint32_t position = 0;
    };
    std::vector<SPFLOAT> memory;
    Line allpass[3];
    Line comb[4];
    Line output;
};

namespace platform::soundpipe {

// The sample `line` holds for this step. Render thread.
inline float& jcrevTap(sp_jcrev& p, const sp_jcrev::Line& line) noexcept
{
    return p.memory[line.offset + line.position];
}

inline void jcrevAdvance(sp_jcrev::Line& line) noexcept
{
    if (++line.position == line.length) line.position = 0;
}

// One sample of `p`. Render thread.
inline float jcrevSample(sp_jcrev& p, float in) noexcept
{
    if (p.memory.empty()) return 0.0f;
    constexpr float kAllpassGain = 0.7f;
    constexpr float kCombGain[4] = {0.742f, 0.733f, 0.715f, 0.697f};
    float x = in;
    for (sp_jcrev::Line& line : p.allpass) {
        float& slot = jcrevTap(p, line);
        const float d = slot;
        float v = x + kAllpassGain * d;
        if (v > -1e-30f && v < 1e-30f) v = 0.0f;
        slot = v;
        jcrevAdvance(line);
        x = d - kAllpassGain * v;
    }
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        float& slot = jcrevTap(p, p.comb[i]);
        const float y = slot;
        float stored = x + kCombGain[i] * y;
        if (stored > -1e-30f && stored < 1e-30f) stored = 0.0f;
        slot = stored;
        jcrevAdvance(p.comb[i]);
        sum += y;
    }
    float& slot = jcrevTap(p, p.output);
    const float out = slot;
    slot = 0.25f * sum;
    jcrevAdvance(p.output);
    return out;
}

} // namespace platform::soundpipe

// Creates a reverberator into *p; SP_OK on success. Control thread.
int sp_jcrev_create(sp_jcrev** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_jcrev_destroy(sp_jcrev** p);

// Silent lines for the record's rate (SP_NOT_OK without memory; such a module renders silence). Control thread.
int sp_jcrev_init(sp_data* sp, sp_jcrev* p);

// One sample: *out = the reverberation of *in. Render thread.
int sp_jcrev_compute(sp_data* sp, sp_jcrev* p, const SPFLOAT* in, SPFLOAT* out);
