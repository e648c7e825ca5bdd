/*
 * Sets up and steps an oscillator that reads neighbouring tables at one shared phase. With four
 * tables, a position of 0.5 scales to 1.5 and mixes the second and third equally.
 */
#include "platform/soundpipe/sp_oscmorph.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include "platform/soundpipe/sp_wavetable.hpp"


using platform::soundpipe::phaseIncrement;
using platform::soundpipe::readTable;

int sp_oscmorph_create(sp_oscmorph** p) {
    return platform::soundpipe::createModule(p);
}

int sp_oscmorph_destroy(sp_oscmorph** p) { return platform::soundpipe::destroyModule(p); }

int sp_oscmorph_init(sp_data* sp, sp_oscmorph* p, sp_ftbl** ft, int nft, SPFLOAT iphs) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_oscmorph();
    p->inverseRate = 1.0 / static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    p->increment = phaseIncrement(p->freq, p->inverseRate);
    p->lastFreq = p->freq;
    p->phase = platform::soundpipe::phaseOfFraction(iphs);
    // On refusal the table count is still 0, so compute gives silence.
    if (ft == nullptr || nft < 1 || nft > sp_oscmorph::kMaximumTables) return SP_NOT_OK;
    // Every table is checked before one is stored, so a bad entry never leaves a partial set.
    for (int i = 0; i < nft; ++i)
        if (ft[i] == nullptr || ft[i]->size == 0) return SP_NOT_OK;
    for (int i = 0; i < nft; ++i) p->ft[i] = ft[i];
    p->nft = nft;
    return SP_OK;
}

int sp_oscmorph_compute(sp_data* /*sp*/, sp_oscmorph* p, const SPFLOAT* /*in*/, SPFLOAT* out) {
    *out = platform::soundpipe::oscmorphStep(*p);
    return SP_OK;
}
