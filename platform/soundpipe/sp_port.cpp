/*
 * Puts portStep behind the module calls; init replaces the whole record, so the first compute
 * after it starts at its input instead of gliding from an old value.
 */
#include "platform/soundpipe/sp_port.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_port_create(sp_port** p) { return createModule(p); }

int sp_port_destroy(sp_port** p) { return destroyModule(p); }

int sp_port_init(sp_data* sp, sp_port* p, SPFLOAT htime) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_port{};
    p->rate = sp->sr;
    p->htime = htime;
    return SP_OK;
}

int sp_port_compute(sp_data*, sp_port* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = portStep(*p, *in);
    return SP_OK;
}
