#include "platform/soundpipe/sp_butbr.hpp"

using namespace platform::soundpipe;

void sp_butbr_tune(sp_butbr* p) noexcept {
    const double W = prewarp(limitFrequency(p->freq, p->rate), p->rate);
    designBandReject(p->section, W, prewarpBandwidth(p->bw, W, p->rate));
    p->lastFreq = p->freq;
    p->lastBw = p->bw;
}

int sp_butbr_create(sp_butbr** p) { return createModule(p); }

int sp_butbr_destroy(sp_butbr** p) { return destroyModule(p); }

int sp_butbr_init(sp_data* sp, sp_butbr* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_butbr{};
    p->rate = filterRate(sp);
    sp_butbr_tune(p);
    return SP_OK;
}
