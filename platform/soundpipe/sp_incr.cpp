/*
 * Moves a held value by one step per triggered sample and outputs it.
 */
#include "platform/soundpipe/sp_incr.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_incr_create(sp_incr** p) { return createModule(p); }

int sp_incr_destroy(sp_incr** p) { return destroyModule(p); }

int sp_incr_init(sp_data* sp, sp_incr* p, SPFLOAT val) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_incr{};
    // Not limited here: with the default fields a start of 5 is held until the first trigger,
    // which gives 1.
    p->val = val;
    return SP_OK;
}

int sp_incr_compute(sp_data*, sp_incr* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = incrStep(*p, in != nullptr ? *in : 0.0f);
    return SP_OK;
}
