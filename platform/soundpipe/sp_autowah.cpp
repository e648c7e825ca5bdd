/*
 * Turns the record's rate into the constants that the per-sample auto-wah code reads, so init must
 * run before compute.
 */
#include "platform/soundpipe/sp_autowah.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_autowah_create(sp_autowah** p) { return platform::soundpipe::createModule(p); }

int sp_autowah_destroy(sp_autowah** p) { return platform::soundpipe::destroyModule(p); }

int sp_autowah_init(sp_data* sp, sp_autowah* p)
{
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_autowah();
    const double rate = static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    // One-pole weight for a 5 ms time constant: at 44100 Hz, exp(-1 / 220.5), about 0.9955.
    p->attack = std::exp(-1.0 / (0.005 * rate));
    p->release = std::exp(-1.0 / (0.1 * rate));
    p->piOverRate = std::numbers::pi / rate;
    // Stays below half the rate, where the filter's tan would blow up.
    p->maximumFrequency = 0.45 * rate;
    return SP_OK;
}

int sp_autowah_compute(sp_data* /*sp*/, sp_autowah* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::autowahSample(*p, *in);
    return SP_OK;
}
