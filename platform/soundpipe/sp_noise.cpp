/*
 * Outputs scaled noise drawn from the record, so modules sharing a record take turns in one random
 * sequence.
 */
#include "platform/soundpipe/sp_noise.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_noise_create(sp_noise** p) { return platform::soundpipe::createModule(p); }
int sp_noise_destroy(sp_noise** p) { return platform::soundpipe::destroyModule(p); }

// The record is only checked here; its rate plays no part.
int sp_noise_init(sp_data* sp, sp_noise* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_noise();
    return SP_OK;
}

int sp_noise_compute(sp_data* sp, sp_noise* p, const SPFLOAT*, SPFLOAT* out) {
    *out = platform::soundpipe::noiseStep(*sp, *p);
    return SP_OK;
}
