#include "platform/soundpipe/sp_butbp.hpp"

using namespace platform::soundpipe;

void sp_butbp_tune(sp_butbp* p) noexcept {
    const double W = prewarp(limitFrequency(p->freq, p->rate), p->rate);
    designBandPass(p->section, W, prewarpBandwidth(p->bw, W, p->rate));
    p->lastFreq = p->freq;
    p->lastBw = p->bw;
}

int sp_butbp_create(sp_butbp** p) { return createModule(p); }

int sp_butbp_destroy(sp_butbp** p) { return destroyModule(p); }

int sp_butbp_init(sp_data* sp, sp_butbp* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_butbp{};
    p->rate = filterRate(sp);
    sp_butbp_tune(p);
    return SP_OK;
}
