#include "platform/soundpipe/sp_fofilt.hpp"

#include <cmath>
#include <complex>

using namespace platform::soundpipe;

namespace {

// The pole radius of a resonator decaying by 60 dB over `seconds`.
double radius(float seconds, double rate) {
    const double t = seconds > 0.0f ? (seconds < 10.0f ? seconds : 10.0) : 0.0;
    return t > 0.0 ? std::pow(10.0, -3.0 / (t * rate)) : 0.0;
}

} // namespace

void sp_fofilt_tune(sp_fofilt* p) noexcept {
    const double w = angularFrequency(limitFrequency(p->freq, p->rate), p->rate);
    p->twoCos = 2.0 * std::cos(w);
    // The radii follow the times only (a gliding frequency leaves them).
    if (p->atk != p->lastAtk || p->dec != p->lastDec) {
        p->rAtk = radius(p->atk, p->rate);
        p->rDec = radius(p->dec, p->rate);
    }
    // The difference's response at the centre, 1 / (1 - 2 r cos w z^-1 + r^2 z^-2) each.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const auto response = [&](double r) { return 1.0 / (1.0 - p->twoCos * r * z1 + r * r * z1 * z1); };
    const double gain = std::abs(response(p->rDec) - response(p->rAtk));
    p->scale = gain > 1e-9 ? 1.0 / gain : 0.0;
    p->lastFreq = p->freq;
    p->lastAtk = p->atk;
    p->lastDec = p->dec;
}

int sp_fofilt_create(sp_fofilt** p) { return createModule(p); }

int sp_fofilt_destroy(sp_fofilt** p) { return destroyModule(p); }

int sp_fofilt_init(sp_data* sp, sp_fofilt* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_fofilt{};
    p->rate = filterRate(sp);
    sp_fofilt_tune(p);
    return SP_OK;
}
