/*
 * Runs a triggered exponential segment one sample at a time; init stores the rate that later turns
 * `dur` into a frame count.
 */
#include "platform/soundpipe/sp_expon.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_expon_create(sp_expon** p) { return createModule(p); }

int sp_expon_destroy(sp_expon** p) { return destroyModule(p); }

int sp_expon_init(sp_data* sp, sp_expon* p) {
    // Tested before the reset, so a refused init leaves the module unchanged.
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_expon{};
    p->rate = sp->sr;
    return SP_OK;
}

int sp_expon_compute(sp_data*, sp_expon* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = exponStep(*p, in != nullptr ? *in : 0.0f);
    return SP_OK;
}
