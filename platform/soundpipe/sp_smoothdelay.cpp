/*
 * Allocates and clears the delay line at init, then hands single samples to the inline step, which
 * reads and writes that line.
 */
#include "platform/soundpipe/sp_smoothdelay.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <algorithm>

using namespace platform::soundpipe;

int sp_smoothdelay_create(sp_smoothdelay** p) { return createModule(p); }

int sp_smoothdelay_destroy(sp_smoothdelay** p) { return destroyModule(p); }

int sp_smoothdelay_init(sp_data* sp, sp_smoothdelay* p, SPFLOAT maxdel, std::uint32_t interp) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    // NaN fails the self-comparison and becomes 0 seconds, since clamp would pass it through to
    // the integer cast.
    const double seconds = maxdel == maxdel ? std::clamp(static_cast<double>(maxdel), 0.0, 600.0) : 0.0;
    const auto frames = std::max<std::size_t>(2, static_cast<std::size_t>(seconds * sp->sr));
    p->maxdel = maxdel;
    p->interp = static_cast<int>(std::min<std::uint32_t>(interp, 1u << 30));
    p->rate = sp->sr;
    p->line.assign(frames, 0.0f);
    p->write = 0;
    // Negative makes the first step jump straight to its target instead of gliding from 0.
    p->current = -1.0;
    // An interp of 1024 gives about 0.99902, leaving some 37% of the gap after 1024 frames.
    p->coefficient = interp >= 1 ? std::exp(-1.0 / static_cast<double>(p->interp)) : 0.0;
    return SP_OK;
}

int sp_smoothdelay_compute(sp_data*, sp_smoothdelay* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = p->line.empty() ? 0.0f : smoothdelayStep(*p, *in);
    return SP_OK;
}
