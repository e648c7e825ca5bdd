/*
 * Puts the inline countStep behind the module calls; init replaces the whole record, so `count`
 * and `mode` must be set after it, not before.
 */
#include "platform/soundpipe/sp_count.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_count_create(sp_count** p) { return createModule(p); }

int sp_count_destroy(sp_count** p) { return destroyModule(p); }

int sp_count_init(sp_data* sp, sp_count* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_count{};
    return SP_OK;
}

int sp_count_compute(sp_data*, sp_count* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = countStep(*p, in != nullptr ? *in : 0.0f);
    return SP_OK;
}
