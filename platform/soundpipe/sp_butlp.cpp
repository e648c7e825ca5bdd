#include "platform/soundpipe/sp_butlp.hpp"

using namespace platform::soundpipe;

void sp_butlp_tune(sp_butlp* p) noexcept {
    designButterworthLowPass(p->section, prewarp(limitFrequency(p->freq, p->rate), p->rate));
    p->lastFreq = p->freq;
}

int sp_butlp_create(sp_butlp** p) { return createModule(p); }

int sp_butlp_destroy(sp_butlp** p) { return destroyModule(p); }

int sp_butlp_init(sp_data* sp, sp_butlp* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_butlp{};
    p->rate = filterRate(sp);
    sp_butlp_tune(p);
    return SP_OK;
}
