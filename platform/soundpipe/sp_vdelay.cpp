/*
 * Allocates the delay line in init, so that compute, which passes each sample to the header's
 * inline code, never has to.
 */
#include "platform/soundpipe/sp_vdelay.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <algorithm>
#include <new>

int sp_vdelay_create(sp_vdelay** p) { return platform::soundpipe::createModule(p); }

int sp_vdelay_destroy(sp_vdelay** p) { return platform::soundpipe::destroyModule(p); }

int sp_vdelay_init(sp_data* sp, sp_vdelay* p, SPFLOAT maxdel)
{
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    p->line.clear();
    p->del = 0.0f;
    p->feedback = 0.0f;
    p->write = 0;
    p->cachedDel = -1.0f;
    p->rate = static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    // At most an hour at the rate: the length is computed in double precision and bounded.
    if (!std::isfinite(maxdel) || maxdel > 3600.0f) return SP_NOT_OK;
    const double samples = std::max(0.0, static_cast<double>(maxdel) * p->rate);
    try {
        // The spare slots leave room for the interpolation neighbour: 0.5 s at 1000 Hz gives 503
        // slots, a longest delay of 501 and a neighbour 502 back, still clear of the write slot.
        p->line.assign(static_cast<std::size_t>(samples) + 3, 0.0f);
    } catch (const std::bad_alloc&) {
        p->line.clear();
        return SP_NOT_OK;
    }
    // Must follow the allocation, because the longest delay is taken from the line's size.
    platform::soundpipe::vdelayUpdate(*p);
    return SP_OK;
}

int sp_vdelay_compute(sp_data* /*sp*/, sp_vdelay* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::vdelaySample(*p, *in);
    return SP_OK;
}

int sp_vdelay_reset(sp_data* /*sp*/, sp_vdelay* p)
{
    if (p == nullptr) return SP_NOT_OK;
    std::fill(p->line.begin(), p->line.end(), 0.0f);
    return SP_OK;
}
