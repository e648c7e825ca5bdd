/*
 * Sets up the RMS follower; init and a retune between samples get their weights from the same
 * function.
 */
#include "platform/soundpipe/sp_rms.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_rms_create(sp_rms** p) { return platform::soundpipe::createModule(p); }

int sp_rms_destroy(sp_rms** p) { return platform::soundpipe::destroyModule(p); }

int sp_rms_init(sp_data* sp, sp_rms* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    platform::soundpipe::rmsRetune(sp, *p);
    p->q = 0.0;
    return SP_OK;
}

void platform::soundpipe::rmsRetune(const sp_data* sp, sp_rms& rms) noexcept {
    // A null record passes a rate of 0; q is untouched here, so the smoothed power carries across
    // a retune.
    const double rate = sp != nullptr ? static_cast<double>(sp->sr) : 0.0;
    powerFollowerWeights(static_cast<double>(rms.ihp), rate, rms.c1, rms.c2);
}
