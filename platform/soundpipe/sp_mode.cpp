/*
 * Tunes a resonant band-pass section, once at init and again from the header's per-sample step
 * when a field changes.
 */
#include "platform/soundpipe/sp_mode.hpp"

#include <cmath>

using namespace platform::soundpipe;

void sp_mode_tune(sp_mode* p) noexcept {
    const double w = angularFrequency(limitFrequency(p->freq, p->rate), p->rate);
    // The comparison also sends a NaN to 0.01.
    const double q = p->q > 0.01f ? p->q : 0.01;
    const double alpha = std::sin(w) / (2.0 * q);
    const double peak = q * alpha; // sin(w) / 2
    p->section.set(peak, 0.0, -peak, 1.0 + alpha, -2.0 * std::cos(w), 1.0 - alpha);
    // Stores the raw fields, not the limited ones, so an out-of-range setting isn't retuned every
    // sample.
    p->lastFreq = p->freq;
    p->lastQ = p->q;
}

int sp_mode_create(sp_mode** p) { return createModule(p); }

int sp_mode_destroy(sp_mode** p) { return destroyModule(p); }

int sp_mode_init(sp_data* sp, sp_mode* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_mode{};
    p->rate = filterRate(sp);
    sp_mode_tune(p);
    return SP_OK;
}
