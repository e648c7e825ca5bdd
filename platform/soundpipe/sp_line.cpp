/*
 * Runs a triggered straight segment one sample at a time, using the rate stored by init to turn
 * `dur` into frames.
 */
#include "platform/soundpipe/sp_line.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_line_create(sp_line** p) { return createModule(p); }

int sp_line_destroy(sp_line** p) { return destroyModule(p); }

int sp_line_init(sp_data* sp, sp_line* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_line{};
    p->rate = sp->sr;
    // Starts at the end value, which `lineStep` holds until a trigger.
    p->value = p->b;
    return SP_OK;
}

int sp_line_compute(sp_data*, sp_line* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = lineStep(*p, in != nullptr ? *in : 0.0f);
    return SP_OK;
}
