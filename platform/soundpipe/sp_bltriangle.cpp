/*
 * Wraps the inline triangle step in the module calls; init supplies the sample rate.
 */
#include "platform/soundpipe/sp_bltriangle.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_bltriangle_create(sp_bltriangle** p) { return createModule(p); }

int sp_bltriangle_destroy(sp_bltriangle** p) { return destroyModule(p); }

int sp_bltriangle_init(sp_data* sp, sp_bltriangle* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_bltriangle{};
    p->inverseRate = 1.0 / sp->sr;
    // Leak aside, the first half cycle adds 4 x 0.5 = 2, so starting at -1 centres the triangle on
    // zero.
    p->level = -1.0;
    return SP_OK;
}

int sp_bltriangle_compute(sp_data*, sp_bltriangle* p, const SPFLOAT*, SPFLOAT* out) {
    *out = bltriangleStep(*p);
    return SP_OK;
}
