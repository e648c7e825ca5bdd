/*
 * Puts randiStep behind the module calls; init draws both ends of the first line, so it takes two
 * values from the record's random source before any compute.
 */
#include "platform/soundpipe/sp_randi.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_randi_create(sp_randi** p) { return createModule(p); }

int sp_randi_destroy(sp_randi** p) { return destroyModule(p); }

int sp_randi_init(sp_data* sp, sp_randi* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_randi{};
    p->inverseRate = 1.0 / sp->sr;
    p->from = unitNoise(*sp);
    p->to = unitNoise(*sp);
    return SP_OK;
}

int sp_randi_compute(sp_data* sp, sp_randi* p, const SPFLOAT*, SPFLOAT* out) {
    *out = randiStep(*sp, *p);
    return SP_OK;
}
