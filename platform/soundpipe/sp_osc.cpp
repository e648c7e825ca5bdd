/*
 * Sets up and steps a table oscillator whose 32-bit phase wraps by integer overflow at the end of
 * each cycle.
 */
#include "platform/soundpipe/sp_osc.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include "platform/soundpipe/sp_wavetable.hpp"


using platform::soundpipe::phaseIncrement;

int sp_osc_create(sp_osc** p) {
    return platform::soundpipe::createModule(p);
}

int sp_osc_destroy(sp_osc** p) { return platform::soundpipe::destroyModule(p); }

int sp_osc_init(sp_data* sp, sp_osc* p, const sp_ftbl* ft, SPFLOAT iphs) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_osc();
    // An empty table is stored as null, so the one null test in oscStep covers both.
    p->ft = ft != nullptr && ft->size > 0 ? ft : nullptr;
    p->phase = platform::soundpipe::phaseOfFraction(iphs);
    p->inverseRate = 1.0 / static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    // Matches the default frequency, so oscStep recomputes it only after `freq` changes.
    p->increment = phaseIncrement(p->freq, p->inverseRate);
    p->lastFreq = p->freq;
    return SP_OK;
}

int sp_osc_compute(sp_data* /*sp*/, sp_osc* p, const SPFLOAT* /*in*/, SPFLOAT* out) {
    *out = platform::soundpipe::oscStep(*p);
    return SP_OK;
}
