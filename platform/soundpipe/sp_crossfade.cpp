/*
 * Mixes two signals sample by sample through the stateless crossfadeStep; init restores the
 * midpoint, so set `pos` after it, and compute dereferences both inputs, so neither may be null.
 */
#include "platform/soundpipe/sp_crossfade.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_crossfade_create(sp_crossfade** p) { return createModule(p); }

int sp_crossfade_destroy(sp_crossfade** p) { return destroyModule(p); }

int sp_crossfade_init(sp_data* sp, sp_crossfade* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_crossfade{};
    return SP_OK;
}

int sp_crossfade_compute(sp_data*, sp_crossfade* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out) {
    *out = crossfadeStep(*p, *in1, *in2);
    return SP_OK;
}
