/*
 * Derives the rate-dependent constants of the noise integrator at init, then runs its inline step.
 */
#include "platform/soundpipe/sp_brown.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <cmath>
#include <numbers>

int sp_brown_create(sp_brown** p) { return platform::soundpipe::createModule(p); }
int sp_brown_destroy(sp_brown** p) { return platform::soundpipe::destroyModule(p); }

int sp_brown_init(sp_data* sp, sp_brown* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    const double rate = static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    *p = sp_brown();
    p->leak = 1.0 - 2.0 * std::numbers::pi * 10.0 / rate;
    // Uniform noise has variance 1/3, hence the 3. At 44100 Hz the leak is about 0.99858 and the
    // gain about 0.0231.
    p->gain = std::sqrt(3.0 * 0.0625 * (1.0 - p->leak * p->leak));
    return SP_OK;
}

int sp_brown_compute(sp_data* sp, sp_brown* p, const SPFLOAT*, SPFLOAT* out) {
    *out = platform::soundpipe::brownStep(*sp, *p);
    return SP_OK;
}
