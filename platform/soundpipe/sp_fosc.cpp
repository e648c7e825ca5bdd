/*
 * Wraps the FM oscillator step in module calls: init attaches the table and the rate, and compute
 * renders one sample from them.
 */
#include "platform/soundpipe/sp_fosc.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_fosc_create(sp_fosc** p) { return platform::soundpipe::createModule(p); }
int sp_fosc_destroy(sp_fosc** p) { return platform::soundpipe::destroyModule(p); }

int sp_fosc_init(sp_data* sp, sp_fosc* p, const sp_ftbl* ft) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_fosc();
    // An empty table is stored as null, so the one null test in `foscStep` silences both cases.
    p->ft = ft != nullptr && ft->size > 0 ? ft : nullptr;
    p->inverseRate = 1.0 / static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    return SP_OK;
}

int sp_fosc_compute(sp_data* /*sp*/, sp_fosc* p, const SPFLOAT* /*in*/, SPFLOAT* out) {
    *out = platform::soundpipe::foscStep(*p);
    return SP_OK;
}
