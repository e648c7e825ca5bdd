#pragma once

#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_wavetable.hpp"

#include <cstdint>

// Phase ramp module: rises from 0 towards 1 once per cycle of `freq` Hz and wraps to 0.
//
// Fields: `freq` in Hz (any finite value; negative falls, above the rate folds). The phase is
// a 32-bit fraction of a cycle, so the output lies in [0, 1).
struct sp_phasor {
    float freq = 440.0f;

    std::uint32_t phase = 0;
    double inverseRate = 1.0 / 44100.0;
};

namespace platform::soundpipe {

// One sample of `p`: the phase now, then one step on. Render thread.
inline float phasorStep(sp_phasor& p) noexcept {
    const float x = static_cast<float>(static_cast<double>(p.phase) * (1.0 / kPhaseScale));
    p.phase += phaseIncrement(p.freq, p.inverseRate);
    return x < 1.0f ? x : 0.0f;
}

} // namespace platform::soundpipe

// Creates a phase ramp into *p; SP_OK on success. Control thread.
int sp_phasor_create(sp_phasor** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_phasor_destroy(sp_phasor** p);

// Starts at `iphs` (a fraction of a cycle) and 440 Hz at the record's rate. Control thread.
int sp_phasor_init(sp_data* sp, sp_phasor* p, SPFLOAT iphs);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_phasor_compute(sp_data* sp, sp_phasor* p, const SPFLOAT* in, SPFLOAT* out);
