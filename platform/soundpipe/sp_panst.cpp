/*
 * Manages the stereo panner's lifetime and, per frame, applies two stored gains to the pair,
 * evaluating the sine and cosine again just when the position differs from the one they were made
 * for.
 */
#include "platform/soundpipe/sp_panst.hpp"

#include <memory>
#include <new>

int sp_panst_create(sp_panst** p)
{
    if (p == nullptr) return SP_NOT_OK;
    *p = new (std::nothrow) sp_panst();
    return *p != nullptr ? SP_OK : SP_NOT_OK;
}

int sp_panst_destroy(sp_panst** p)
{
    if (p == nullptr || *p == nullptr) return SP_OK;
    std::unique_ptr<sp_panst> owned(*p);
    *p = nullptr;
    return SP_OK;
}

int sp_panst_init(sp_data* /*sp*/, sp_panst* p)
{
    if (p == nullptr) return SP_NOT_OK;
    p->pan = 0.0f;
    p->type = 0;
    // NaN compares unequal to everything, so the first compute after this evaluates the gains
    // whatever the position is.
    p->cachedPan = std::numeric_limits<float>::quiet_NaN();
    return SP_OK;
}

int sp_panst_compute(sp_data* /*sp*/, sp_panst* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out1, SPFLOAT* out2)
{
    if (!(p->pan == p->cachedPan)) {
        platform::soundpipe::panstGains(p->pan, p->leftGain, p->rightGain);
        p->cachedPan = p->pan;
    }
    platform::soundpipe::panstApply(p->leftGain, p->rightGain, *in1, *in2, *out1, *out2);
    return SP_OK;
}
