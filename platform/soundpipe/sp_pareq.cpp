/*
 * Turns the equaliser's fields into the coefficients of one biquad section. Init tunes once for
 * the defaults; after that the inline compute calls the tuning again when a field differs from its
 * last-seen copy.
 */
#include "platform/soundpipe/sp_pareq.hpp"

#include <cmath>

using namespace platform::soundpipe;

void sp_pareq_tune(sp_pareq* p) noexcept {
    const double w0 = angularFrequency(limitFrequency(p->fc, p->rate), p->rate);
    // The peak's gain at the centre is A * A: v = 4 gives A = 2. A NaN gain fails the comparison
    // and takes the lower limit.
    const double A = std::sqrt(p->v > 1e-6f ? p->v : 1e-6);
    const double alpha = std::sin(w0) / (2.0 * (p->q > 0.01f ? p->q : 0.01));
    const double cw = std::cos(w0);
    const double shelf = 2.0 * std::sqrt(A) * alpha;
    if (!(p->mode >= 0.5f)) {
        p->section.set(1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cw, 1.0 - alpha / A);
    } else if (p->mode < 1.5f) {
        p->section.set(A * ((A + 1.0) - (A - 1.0) * cw + shelf), 2.0 * A * ((A - 1.0) - (A + 1.0) * cw),
                       A * ((A + 1.0) - (A - 1.0) * cw - shelf), (A + 1.0) + (A - 1.0) * cw + shelf,
                       -2.0 * ((A - 1.0) + (A + 1.0) * cw), (A + 1.0) + (A - 1.0) * cw - shelf);
    } else {
        p->section.set(A * ((A + 1.0) + (A - 1.0) * cw + shelf), -2.0 * A * ((A - 1.0) + (A + 1.0) * cw),
                       A * ((A + 1.0) + (A - 1.0) * cw - shelf), (A + 1.0) - (A - 1.0) * cw + shelf,
                       2.0 * ((A - 1.0) - (A + 1.0) * cw), (A + 1.0) - (A - 1.0) * cw - shelf);
    }
    // The raw fields are kept, not the limited values, so a field outside its limits doesn't cause
    // a new tuning on every sample.
    p->lastFc = p->fc;
    p->lastV = p->v;
    p->lastQ = p->q;
    p->lastMode = p->mode;
}

int sp_pareq_create(sp_pareq** p) { return createModule(p); }

int sp_pareq_destroy(sp_pareq** p) { return destroyModule(p); }

int sp_pareq_init(sp_data* sp, sp_pareq* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_pareq{};
    // Must precede the tuning, which divides by the rate.
    p->rate = filterRate(sp);
    sp_pareq_tune(p);
    return SP_OK;
}
