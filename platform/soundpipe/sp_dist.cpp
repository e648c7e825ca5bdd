/*
 * Puts the stateless curve distSample behind the module calls; init restores the default gains and
 * shapes, so callers set theirs afterwards.
 */
#include "platform/soundpipe/sp_dist.hpp"

#include <memory>
#include <new>

int sp_dist_create(sp_dist** p)
{
    if (p == nullptr) return SP_NOT_OK;
    *p = new (std::nothrow) sp_dist();
    return *p != nullptr ? SP_OK : SP_NOT_OK;
}

int sp_dist_destroy(sp_dist** p)
{
    if (p == nullptr || *p == nullptr) return SP_OK;
    // Takes ownership, so the record is freed on return, after the caller's pointer is cleared.
    std::unique_ptr<sp_dist> owned(*p);
    *p = nullptr;
    return SP_OK;
}

int sp_dist_init(sp_data* /*sp*/, sp_dist* p)
{
    if (p == nullptr) return SP_NOT_OK;
    *p = sp_dist();
    return SP_OK;
}

int sp_dist_compute(sp_data* /*sp*/, sp_dist* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::distSample(*p, *in);
    return SP_OK;
}
