/*
 * Turns centre and bandwidth into the weights of the recursion in the inline compute, which tunes
 * again when either field changes.
 */
#include "platform/soundpipe/sp_reson.hpp"

#include <cmath>

using namespace platform::soundpipe;

void sp_reson_tune(sp_reson* p) noexcept {
    const double w = angularFrequency(limitFrequency(p->freq, p->rate), p->rate);
    const double c3 = std::exp(-angularFrequency(limitFrequency(p->bw, p->rate), p->rate));
    const double c2 = 4.0 * c3 * std::cos(w) / (1.0 + c3);
    p->c3 = c3;
    p->c2 = c2;
    p->c1 = (1.0 - c3) * std::sqrt(1.0 - c2 * c2 / (4.0 * c3));
    // The raw fields are kept, not the limited ones: compute compares raw values, and an
    // out-of-range field would otherwise retune on every sample.
    p->lastFreq = p->freq;
    p->lastBw = p->bw;
}

int sp_reson_create(sp_reson** p) { return createModule(p); }

int sp_reson_destroy(sp_reson** p) { return destroyModule(p); }

int sp_reson_init(sp_data* sp, sp_reson* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_reson{};
    p->rate = filterRate(sp);
    sp_reson_tune(p);
    return SP_OK;
}
