#include "platform/soundpipe/sp_buthp.hpp"

using namespace platform::soundpipe;

void sp_buthp_tune(sp_buthp* p) noexcept {
    designButterworthHighPass(p->section, prewarp(limitFrequency(p->freq, p->rate), p->rate));
    p->lastFreq = p->freq;
}

int sp_buthp_create(sp_buthp** p) { return createModule(p); }

int sp_buthp_destroy(sp_buthp** p) { return destroyModule(p); }

int sp_buthp_init(sp_data* sp, sp_buthp* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_buthp{};
    p->rate = filterRate(sp);
    sp_buthp_tune(p);
    return SP_OK;
}
