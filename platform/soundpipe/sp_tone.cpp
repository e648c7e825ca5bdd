/*
 * Derives the low-pass coefficients and hands out modules that are already tuned after init.
 */
#include "platform/soundpipe/sp_tone.hpp"

#include <cmath>

using namespace platform::soundpipe;

void sp_tone_tune(sp_tone* p) noexcept {
    const double b = 2.0 - std::cos(angularFrequency(limitFrequency(p->hp, p->rate), p->rate));
    // The smaller of two roots whose product is 1, which keeps the recursion stable: hp at rate /
    // 4 gives b = 2, c2 = 0.268, c1 = 0.732.
    p->c2 = b - std::sqrt(b * b - 1.0);
    p->c1 = 1.0 - p->c2;
    p->lastHp = p->hp;
}

int sp_tone_create(sp_tone** p) { return createModule(p); }

int sp_tone_destroy(sp_tone** p) { return destroyModule(p); }

int sp_tone_init(sp_data* sp, sp_tone* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_tone{};
    p->rate = filterRate(sp);
    sp_tone_tune(p);
    return SP_OK;
}
