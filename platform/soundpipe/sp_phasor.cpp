/*
 * Starts a 32-bit phase at the given fraction, then has each compute emit the current phase before
 * advancing it, so the first output is the starting point.
 */
#include "platform/soundpipe/sp_phasor.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_phasor_create(sp_phasor** p) { return platform::soundpipe::createModule(p); }
int sp_phasor_destroy(sp_phasor** p) { return platform::soundpipe::destroyModule(p); }

int sp_phasor_init(sp_data* sp, sp_phasor* p, SPFLOAT iphs) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_phasor();
    p->phase = platform::soundpipe::phaseOfFraction(iphs);
    // A rate of zero or less falls back to 44100.
    p->inverseRate = 1.0 / static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    return SP_OK;
}

int sp_phasor_compute(sp_data* /*sp*/, sp_phasor* p, const SPFLOAT* /*in*/, SPFLOAT* out) {
    *out = platform::soundpipe::phasorStep(*p);
    return SP_OK;
}
