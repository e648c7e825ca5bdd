/*
 * Emits one-frame triggers from a phase that init primes to fire at once.
 */
#include "platform/soundpipe/sp_metro.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_metro_create(sp_metro** p) { return createModule(p); }

int sp_metro_destroy(sp_metro** p) { return destroyModule(p); }

int sp_metro_init(sp_data* sp, sp_metro* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_metro{};
    // At 48000 Hz the default 2 Hz puts triggers about 24000 frames apart.
    p->inverseRate = 1.0 / sp->sr;
    return SP_OK;
}

int sp_metro_compute(sp_data*, sp_metro* p, const SPFLOAT*, SPFLOAT* out) {
    *out = metroStep(*p);
    return SP_OK;
}
