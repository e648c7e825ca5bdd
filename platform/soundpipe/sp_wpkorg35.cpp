/*
 * Turns cutoff and resonance into the coefficients that the header's per-sample loop uses.
 */
#include "platform/soundpipe/sp_wpkorg35.hpp"

using namespace platform::soundpipe;

void sp_wpkorg35_tune(sp_wpkorg35* p) noexcept {
    const double g = prewarp(limitFrequency(p->cutoff, p->rate), p->rate);
    const double G = g / (1.0 + g);
    const double K = p->res > 0.0f ? (p->res < 2.0f ? p->res : 2.0) : 0.0;
    p->G = static_cast<float>(G);
    p->K = static_cast<float>(K);
    // The divisor is 1 - K G (1 - G); with G between 0 and 1 and K at most 2 it stays at or above
    // 0.5, so a0 never exceeds 2.
    p->a0 = static_cast<float>(1.0 / (1.0 - K * G + K * G * G));
    p->lowBeta = static_cast<float>((K - K * G) / (1.0 + g));
    p->highBeta = static_cast<float>(-1.0 / (1.0 + g));
    // The fields are kept as given, not limited, because compute compares them with the raw
    // fields.
    p->lastCutoff = p->cutoff;
    p->lastRes = p->res;
}

int sp_wpkorg35_create(sp_wpkorg35** p) { return createModule(p); }

int sp_wpkorg35_destroy(sp_wpkorg35** p) { return destroyModule(p); }

int sp_wpkorg35_init(sp_data* sp, sp_wpkorg35* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_wpkorg35{};
    p->rate = filterRate(sp);
    sp_wpkorg35_tune(p);
    return SP_OK;
}
