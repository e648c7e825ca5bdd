/*
 * Resets an exponential envelope and steps it one sample per call.
 */
#include "platform/soundpipe/sp_tenvx.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_tenvx_create(sp_tenvx** p) { return createModule(p); }

int sp_tenvx_destroy(sp_tenvx** p) { return destroyModule(p); }

int sp_tenvx_init(sp_data* sp, sp_tenvx* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_tenvx{};
    // Follows the reset, which puts back 44100; each trigger derives its coefficients from this
    // rate, exp(-1/4410) for 0.1 s at 44100.
    p->rate = sp->sr;
    return SP_OK;
}

int sp_tenvx_compute(sp_data*, sp_tenvx* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = tenvxStep(*p, in != nullptr ? *in : 0.0f);
    return SP_OK;
}
