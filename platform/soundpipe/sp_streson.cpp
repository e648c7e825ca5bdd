#include "platform/soundpipe/sp_streson.hpp"

#include <cmath>

using namespace platform::soundpipe;

void sp_streson_tune(sp_streson* p) noexcept {
    const double hz = limitFrequency(p->freq, p->rate, kStringLowestHz);
    // The loop's delay less the average's half sample, split into N and an all-pass part in
    // [0.1, 1.1), where the all-pass keeps its delay flat over the low harmonics.
    const double d = p->rate / hz - 0.5;
    double whole = std::floor(d);
    double fraction = d - whole;
    if (fraction < 0.1 && whole > 1.0) {
        whole -= 1.0;
        fraction += 1.0;
    }
    p->delay = static_cast<std::size_t>(whole);
    p->allpass = (1.0 - fraction) / (1.0 + fraction);
    const double g = std::isfinite(p->fdbgain) ? p->fdbgain : 0.0;
    p->gain = g > 0.9995 ? 0.9995 : (g < -0.9995 ? -0.9995 : g);
    p->lastFreq = p->freq;
    p->lastGain = p->fdbgain;
}

int sp_streson_create(sp_streson** p) { return createModule(p); }

int sp_streson_destroy(sp_streson** p) { return destroyModule(p); }

int sp_streson_init(sp_data* sp, sp_streson* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    std::vector<float> line = std::move(p->line);
    *p = sp_streson{};
    p->rate = filterRate(sp);
    // The longest loop, at the lowest fundamental, and room for the read behind the write.
    const auto size = static_cast<std::size_t>(std::ceil(p->rate / kStringLowestHz)) + 2;
    line.assign(size, 0.0f);
    p->line = std::move(line);
    sp_streson_tune(p);
    return SP_OK;
}
