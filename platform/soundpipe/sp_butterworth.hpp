#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_filtertools.hpp"

// The fields and state the four Butterworth modules share: a frequency `freq` (limited to
// 1 Hz ... 0.49 x rate), a bandwidth `bw` (read by the band modules only), and one second-order
// section in double precision whose coefficients follow the fields when they change.
// Reference: R. Bristow-Johnson, "Cookbook formulae for audio EQ biquad filter coefficients"
// (bilinear transform with prewarping); S. Butterworth, "On the Theory of Filter Amplifiers" (1930).

namespace platform::soundpipe {

struct ButterworthSection {
    float freq = 1000.0f; // Hz
    float bw = 100.0f;    // Hz
    // Coefficients for the fields last seen.
    float lastFreq = -1.0f;
    float lastBw = -1.0f;
    Biquad section;
    double rate = 44100.0;
};

// A design of the section from the prewarped frequency W and the prewarped bandwidth B.
using ButterworthDesign = void (*)(Biquad&, double W, double B);

// Recomputes the section for the module's fields. Render thread.
inline void tuneButterworth(ButterworthSection& m, ButterworthDesign design) noexcept {
    const double W = prewarp(limitFrequency(m.freq, m.rate), m.rate);
    design(m.section, W, prewarpBandwidth(m.bw, W, m.rate));
    m.lastFreq = m.freq;
    m.lastBw = m.bw;
}

// One sample of a module of type `Module` (a ButterworthSection) with its design. Render thread.
template <ButterworthDesign Design, class Module>
inline int computeButterworth(Module* p, const SPFLOAT* in, SPFLOAT* out) noexcept {
    if (p->freq != p->lastFreq || p->bw != p->lastBw) tuneButterworth(*p, Design);
    *out = toSample(p->section.tick(*in));
    return SP_OK;
}

// Frequency 1000 Hz, bandwidth 100 Hz at the record's rate, state cleared. Control thread.
template <ButterworthDesign Design, class Module>
int initButterworth(sp_data* sp, Module* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = Module{};
    p->rate = filterRate(sp);
    tuneButterworth(*p, Design);
    return SP_OK;
}

// The four designs on the common signature (the pass filters ignore B).
inline void butterworthLowPass(Biquad& q, double W, double) noexcept { designButterworthLowPass(q, W); }
inline void butterworthHighPass(Biquad& q, double W, double) noexcept { designButterworthHighPass(q, W); }

} // namespace platform::soundpipe
