/*
 * Manages a balance follower's lifetime and hands each sample to balStep, which applies the gain
 * left by the previous sample.
 */
#include "platform/soundpipe/sp_bal.hpp"

#include <memory>
#include <new>

int sp_bal_create(sp_bal** p)
{
    if (p == nullptr) return SP_NOT_OK;
    *p = new (std::nothrow) sp_bal();
    return *p != nullptr ? SP_OK : SP_NOT_OK;
}

int sp_bal_destroy(sp_bal** p)
{
    if (p == nullptr || *p == nullptr) return SP_OK;
    std::unique_ptr<sp_bal> owned(*p);
    *p = nullptr;
    return SP_OK;
}

int sp_bal_init(sp_data* sp, sp_bal* p)
{
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    // Must precede balInitRate, which derives the weights from ihp; compute never rereads the
    // field.
    p->ihp = 10.0f;
    platform::soundpipe::balInitRate(*p, static_cast<double>(sp->sr));
    return SP_OK;
}

int sp_bal_compute(sp_data* /*sp*/, sp_bal* p, const SPFLOAT* sig, const SPFLOAT* comp, SPFLOAT* out)
{
    *out = platform::soundpipe::balStep(*p, *sig, *comp);
    return SP_OK;
}
