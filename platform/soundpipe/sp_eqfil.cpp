/*
 * Builds the equaliser's biquad from frequency, bandwidth and gain. Init sets the rate before
 * tuning, and the inline compute tunes again whenever a field differs from the copy saved here.
 */
#include "platform/soundpipe/sp_eqfil.hpp"

#include <cmath>

using namespace platform::soundpipe;

void sp_eqfil_tune(sp_eqfil* p) noexcept {
    const double d = -std::cos(angularFrequency(limitFrequency(p->freq, p->rate), p->rate));
    const double t = prewarp(limitFrequency(p->bw, p->rate), p->rate);
    const double c = (1.0 - t) / (1.0 + t);
    const double K = p->gain > 0.0f ? p->gain : 0.0;
    const double a1 = d * (1.0 + c);
    // With K = 1 numerator and denominator coincide, so the input passes unchanged.
    p->section.set(0.5 * ((1.0 + K) + (1.0 - K) * c), a1, 0.5 * ((1.0 + K) * c + (1.0 - K)), 1.0, a1, c);
    // The raw fields are saved, not the limited values; otherwise an out-of-range setting would
    // retune on every sample.
    p->lastFreq = p->freq;
    p->lastBw = p->bw;
    p->lastGain = p->gain;
}

int sp_eqfil_create(sp_eqfil** p) { return createModule(p); }

int sp_eqfil_destroy(sp_eqfil** p) { return destroyModule(p); }

int sp_eqfil_init(sp_data* sp, sp_eqfil* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_eqfil{};
    p->rate = filterRate(sp);
    sp_eqfil_tune(p);
    return SP_OK;
}
