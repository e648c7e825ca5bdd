/*
 * Wraps the inline phase bend as a module; init needs no slope update, because the default
 * breakpoint and slopes already match an amount of 0.
 */
#include "platform/soundpipe/sp_pdhalf.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_pdhalf_create(sp_pdhalf** p) { return platform::soundpipe::createModule(p); }
int sp_pdhalf_destroy(sp_pdhalf** p) { return platform::soundpipe::destroyModule(p); }

int sp_pdhalf_init(sp_data* sp, sp_pdhalf* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_pdhalf();
    return SP_OK;
}

int sp_pdhalf_compute(sp_data* /*sp*/, sp_pdhalf* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = platform::soundpipe::pdhalfStep(*p, *in);
    return SP_OK;
}
