/*
 * Hands creation and destruction to the shared module helpers and scales one input by two gains
 * worked out afresh per sample, so a changed position or law acts at once.
 */
#include "platform/soundpipe/sp_pan2.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_pan2_create(sp_pan2** p) { return createModule(p); }

int sp_pan2_destroy(sp_pan2** p) { return destroyModule(p); }

int sp_pan2_init(sp_data* sp, sp_pan2* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_pan2{};
    return SP_OK;
}

int sp_pan2_compute(sp_data*, sp_pan2* p, const SPFLOAT* in, SPFLOAT* out1, SPFLOAT* out2) {
    float left = 0.0f, right = 0.0f;
    pan2Gains(*p, left, right);
    *out1 = *in * left;
    *out2 = *in * right;
    return SP_OK;
}
