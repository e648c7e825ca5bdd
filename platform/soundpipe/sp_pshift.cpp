/*
 * Allocates the delay line at init, so that compute only has to run pshiftSample, which gives 0
 * while the line is short of its full size.
 */
#include "platform/soundpipe/sp_pshift.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <new>

int sp_pshift_create(sp_pshift** p) { return platform::soundpipe::createModule(p); }

int sp_pshift_destroy(sp_pshift** p) { return platform::soundpipe::destroyModule(p); }

int sp_pshift_init(sp_data* sp, sp_pshift* p)
{
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    p->shift = 0.0f;
    p->window = 1024.0f;
    p->xfade = 512.0f;
    p->write = 0;
    p->phase = 0.0;
    try {
        // Tap B reads just under 2 x 10000 samples back and interpolates with one sample further.
        p->line.assign(2 * static_cast<std::size_t>(platform::soundpipe::kPshiftLongestWindow) + 4, 0.0f);
    } catch (const std::bad_alloc&) {
        p->line.clear();
        return SP_NOT_OK;
    }
    platform::soundpipe::pshiftUpdate(*p);
    return SP_OK;
}

int sp_pshift_compute(sp_data* /*sp*/, sp_pshift* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::pshiftSample(*p, *in);
    return SP_OK;
}
