/*
 * Runs a ring whose length is the delay itself: each step reads the oldest sample and overwrites
 * it in place. Until init sizes the line, compute gives silence.
 */
#include "platform/soundpipe/sp_delay.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <algorithm>

using namespace platform::soundpipe;

int sp_delay_create(sp_delay** p) { return createModule(p); }

int sp_delay_destroy(sp_delay** p) { return destroyModule(p); }

int sp_delay_init(sp_data* sp, sp_delay* p, SPFLOAT time) {
    if (sp == nullptr || p == nullptr || sp->sr <= 0) return SP_NOT_OK;
    // The self-comparison fails for NaN alone, which clamp would let through; 0.5 s at 44100 Hz
    // gives 22050 frames.
    const double seconds = time == time ? std::clamp(static_cast<double>(time), 0.0, 600.0) : 0.0;
    const auto frames = std::max<std::size_t>(1, static_cast<std::size_t>(seconds * sp->sr));
    p->time = time;
    p->line.assign(frames, 0.0f);
    p->position = 0;
    return SP_OK;
}

int sp_delay_compute(sp_data*, sp_delay* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = p->line.empty() ? 0.0f : delayStep(*p, *in);
    return SP_OK;
}
