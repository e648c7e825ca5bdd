/*
 * Wraps the shared loop line and the inline comb step; the loop length is fixed at init, so
 * changing it means another init, which drops the echoes.
 */
#include "platform/soundpipe/sp_comb.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_comb_create(sp_comb** p) { return platform::soundpipe::createModule(p); }

int sp_comb_destroy(sp_comb** p) { return platform::soundpipe::destroyModule(p); }

int sp_comb_init(sp_data* sp, sp_comb* p, SPFLOAT looptime) { return platform::soundpipe::initLoopLine(sp, p, looptime); }

int sp_comb_compute(sp_data* /*sp*/, sp_comb* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::combSample(*p, *in);
    return SP_OK;
}
