/*
 * Computes the coefficients of a first-order high-pass, at init and again whenever the per-sample
 * function sees hp changed.
 */
#include "platform/soundpipe/sp_atone.hpp"

using namespace platform::soundpipe;

void sp_atone_tune(sp_atone* p) noexcept {
    const double W = prewarp(limitFrequency(p->hp, p->rate), p->rate);
    // With hp at a quarter of the rate, W is 1, so a is 0 and g is 0.5.
    p->a = (1.0 - W) / (1.0 + W);
    p->g = 0.5 * (1.0 + p->a);
    p->lastHp = p->hp;
}

int sp_atone_create(sp_atone** p) { return createModule(p); }

int sp_atone_destroy(sp_atone** p) { return destroyModule(p); }

int sp_atone_init(sp_data* sp, sp_atone* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_atone{};
    p->rate = filterRate(sp);
    sp_atone_tune(p);
    return SP_OK;
}
