/*
 * Wraps the inline clipper in the module calls; the record goes unused because the curve depends
 * on neither the sample rate nor earlier samples.
 */
#include "platform/soundpipe/sp_clip.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_clip_create(sp_clip** p) { return platform::soundpipe::createModule(p); }

int sp_clip_destroy(sp_clip** p) { return platform::soundpipe::destroyModule(p); }

int sp_clip_init(sp_data* /*sp*/, sp_clip* p)
{
    if (p == nullptr) return SP_NOT_OK;
    *p = sp_clip();
    return SP_OK;
}

int sp_clip_compute(sp_data* /*sp*/, sp_clip* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::clipSample(*p, *in);
    return SP_OK;
}
