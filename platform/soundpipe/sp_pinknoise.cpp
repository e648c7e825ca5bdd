/*
 * Init clears the filter sections and leaves the record untouched; compute draws its white noise
 * through that record, so it needs a non-null one on every call.
 */
#include "platform/soundpipe/sp_pinknoise.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_pinknoise_create(sp_pinknoise** p) { return platform::soundpipe::createModule(p); }
int sp_pinknoise_destroy(sp_pinknoise** p) { return platform::soundpipe::destroyModule(p); }

int sp_pinknoise_init(sp_data* sp, sp_pinknoise* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_pinknoise();
    return SP_OK;
}

int sp_pinknoise_compute(sp_data* sp, sp_pinknoise* p, const SPFLOAT*, SPFLOAT* out) {
    *out = platform::soundpipe::pinknoiseStep(*sp, *p);
    return SP_OK;
}
