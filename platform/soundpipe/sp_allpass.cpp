/*
 * Exposes an allpass module through C-style functions that forward to shared soundpipe helpers.
 */
#include "platform/soundpipe/sp_allpass.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_allpass_create(sp_allpass** p) { return platform::soundpipe::createModule(p); }

int sp_allpass_destroy(sp_allpass** p) { return platform::soundpipe::destroyModule(p); }

int sp_allpass_init(sp_data* sp, sp_allpass* p, SPFLOAT looptime) { return platform::soundpipe::initLoopLine(sp, p, looptime); }

// `*in` is read before `*out` is written, so both may be the same sample.
int sp_allpass_compute(sp_data* /*sp*/, sp_allpass* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::allpassSample(*p, *in);
    return SP_OK;
}
