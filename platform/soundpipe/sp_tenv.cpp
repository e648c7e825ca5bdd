/*
 * Resets a linear envelope to its defaults and steps it one sample per call.
 */
#include "platform/soundpipe/sp_tenv.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_tenv_create(sp_tenv** p) { return createModule(p); }

int sp_tenv_destroy(sp_tenv** p) { return destroyModule(p); }

int sp_tenv_init(sp_data* sp, sp_tenv* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_tenv{};
    // Follows the reset, which puts back 44100; at that rate 0.1 s becomes 4410 frames.
    p->rate = sp->sr;
    return SP_OK;
}

int sp_tenv_compute(sp_data*, sp_tenv* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = tenvStep(*p, in != nullptr ? *in : 0.0f);
    return SP_OK;
}
