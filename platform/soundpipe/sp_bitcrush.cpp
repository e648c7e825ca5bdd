/*
 * Sets up the sample-and-hold quantiser and forwards each sample to it.
 */
#include "platform/soundpipe/sp_bitcrush.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_bitcrush_create(sp_bitcrush** p) { return platform::soundpipe::createModule(p); }

int sp_bitcrush_destroy(sp_bitcrush** p) { return platform::soundpipe::destroyModule(p); }

int sp_bitcrush_init(sp_data* sp, sp_bitcrush* p)
{
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_bitcrush();
    p->inverseEngineRate = 1.0 / static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    // Needed because the cached inputs already equal the defaults: the first sample would not
    // trigger an update, and increment would keep its 44100 Hz value.
    platform::soundpipe::bitcrushUpdate(*p);
    return SP_OK;
}

int sp_bitcrush_compute(sp_data* /*sp*/, sp_bitcrush* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::bitcrushSample(*p, *in);
    return SP_OK;
}
