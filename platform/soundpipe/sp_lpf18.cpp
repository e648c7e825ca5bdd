/*
 * Derives the filter's coefficients from its fields, at init and again when compute sees a changed
 * field.
 */
#include "platform/soundpipe/sp_lpf18.hpp"

using namespace platform::soundpipe;

void sp_lpf18_tune(sp_lpf18* p) noexcept {
    const float G = onePoleGain(p->cutoff, p->rate);
    const float res = p->res > 0.0f ? (p->res < 2.0f ? p->res : 2.0f) : 0.0f;
    p->G = G;
    p->k = 4.0f * res;
    // With G 0.5 and res 2, k is 8 and this is 1 / (1 + 1) = 0.5.
    p->uScale = 1.0f / (1.0f + p->k * G * G * G);
    p->lastCutoff = p->cutoff;
    // Stored unlimited: keeping 2 for a res of 5 would retune on every sample.
    p->lastRes = p->res;
}

int sp_lpf18_create(sp_lpf18** p) { return createModule(p); }

int sp_lpf18_destroy(sp_lpf18** p) { return destroyModule(p); }

int sp_lpf18_init(sp_data* sp, sp_lpf18* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_lpf18{};
    p->rate = filterRate(sp);
    sp_lpf18_tune(p);
    return SP_OK;
}
