/*
 * Renders a smooth random signal; init and compute both draw their random values through `sp`.
 */
#include "platform/soundpipe/sp_jitter.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_jitter_create(sp_jitter** p) { return createModule(p); }

int sp_jitter_destroy(sp_jitter** p) { return destroyModule(p); }

int sp_jitter_init(sp_data* sp, sp_jitter* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_jitter{};
    p->inverseRate = 1.0 / sp->sr;
    // `from` stays 0, so the first segment leaves from 0 without a jump.
    p->to = uniformNoise(*sp);
    // A draw of 0.5 gives 0.5 + 3.5 x 0.5 = 2.25.
    p->rate = static_cast<double>(p->cpsMin + (p->cpsMax - p->cpsMin) * unitNoise(*sp));
    return SP_OK;
}

int sp_jitter_compute(sp_data* sp, sp_jitter* p, const SPFLOAT*, SPFLOAT* out) {
    *out = jitterStep(*sp, *p);
    return SP_OK;
}
