#include "platform/soundpipe/sp_blsaw.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_blsaw_create(sp_blsaw** p) { return createModule(p); }

int sp_blsaw_destroy(sp_blsaw** p) { return destroyModule(p); }

int sp_blsaw_init(sp_data* sp, sp_blsaw* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_blsaw{};
    p->inverseRate = 1.0 / sp->sr;
    p->phase = 0.5; // starts at the middle of the ramp, so the first sample is 0
    return SP_OK;
}

int sp_blsaw_compute(sp_data*, sp_blsaw* p, const SPFLOAT*, SPFLOAT* out) {
    *out = blsawStep(*p);
    return SP_OK;
}
