/*
 * Emits periodic triggers from a phase kept in the module; init stores the rate's reciprocal and
 * resets the phase to 1, so a rate change needs another init.
 */
#include "platform/soundpipe/sp_dmetro.hpp"

#include "platform/soundpipe/sp_module.hpp"

using namespace platform::soundpipe;

int sp_dmetro_create(sp_dmetro** p) { return createModule(p); }

int sp_dmetro_destroy(sp_dmetro** p) { return destroyModule(p); }

int sp_dmetro_init(sp_data* sp, sp_dmetro* p) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    *p = sp_dmetro{};
    p->inverseRate = 1.0 / sp->sr;
    return SP_OK;
}

int sp_dmetro_compute(sp_data*, sp_dmetro* p, const SPFLOAT*, SPFLOAT* out) {
    *out = dmetroStep(*p);
    return SP_OK;
}
