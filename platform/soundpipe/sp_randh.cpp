/*
 * Puts randhStep behind the module calls; init sets the rate and leaves the phase at 1, so the
 * first compute after it draws a value.
 */
#include "platform/soundpipe/sp_randh.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_randh_create(sp_randh** p) { return createModule(p); }

int sp_randh_destroy(sp_randh** p) { return destroyModule(p); }

int sp_randh_init(sp_data* sp, sp_randh* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_randh{};
    p->inverseRate = 1.0 / sp->sr;
    return SP_OK;
}

int sp_randh_compute(sp_data* sp, sp_randh* p, const SPFLOAT*, SPFLOAT* out) {
    *out = randhStep(*sp, *p);
    return SP_OK;
}
