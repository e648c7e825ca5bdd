/*
 * Derives the filter's coefficients from its fields, at init and whenever compute sees cutoff or
 * resonance change.
 */
#include "platform/soundpipe/sp_tbvcf.hpp"

using namespace platform::soundpipe;

void sp_tbvcf_tune(sp_tbvcf* p) noexcept {
    p->G = onePoleGain(p->fco, p->rate);
    p->highG = onePoleGain(0.2 * limitFrequency(p->fco, p->rate), p->rate);
    const float res = p->res > 0.0f ? (p->res < 2.0f ? p->res : 2.0f) : 0.0f;
    p->k = 2.3f * res;
    // The raw fields are kept, not the limited ones: a res of 5 would otherwise differ on every
    // sample and retune each time.
    p->lastFco = p->fco;
    p->lastRes = p->res;
}

int sp_tbvcf_create(sp_tbvcf** p) { return createModule(p); }

int sp_tbvcf_destroy(sp_tbvcf** p) { return destroyModule(p); }

int sp_tbvcf_init(sp_data* sp, sp_tbvcf* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_tbvcf{};
    p->rate = filterRate(sp);
    sp_tbvcf_tune(p);
    return SP_OK;
}
