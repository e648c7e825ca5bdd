#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <array>

// Water drop module: a stochastic model after Cook's particle models ("Physically informed sonic
// modeling (PhISM): synthesis of percussive sounds", Computer Music Journal 21(3), 1997). A shake
// (the trigger) fills the system with energy, which fades to -60 dB over the de-attack time; each
// drop excites, with a burst of noise, one of three resonances, whose pitch then rises by half as
// the bubble shrinks. The first drop falls at the trigger itself; further ones fall at random,
// `num_tubes` per second at full energy.
//
// Init: the de-attack time in seconds. Fields: `num_tubes` (drops per second at full energy),
// `damp` (0 to 2: the drop sound's decay per sample at 44.1 kHz is 0.996 + 0.002 damp, at most
// 0.9999), `shake_max` (energy each drop returns to the system, in hundredths of a full shake), `freq`, `freq1`,
// `freq2` (the three resonances, Hz, held below 0.45 times the rate), `amp` (output gain).
struct sp_drip {
    float num_tubes = 10.0f;
    float damp = 0.2f;
    float shake_max = 0.0f;
    float freq = 450.0f;
    float freq1 = 600.0f;
    float freq2 = 750.0f;
    float amp = 0.3f;

    struct Resonance {
        float frequency = 0.0f; // current centre, Hz
        float top = 0.0f;       // where the rise ends
        float c1 = 0.0f, c2 = 0.0f, gain = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    std::array<Resonance, 3> resonances{};
    float energy = 0.0f;
    float level = 0.0f;
    float energyDecay = 0.0f;
    float soundDecay = 0.996f;
    float decayFor = -1.0f; // the `damp` that `soundDecay` was computed for
    float radius = 0.0f;
    float rise = 1.0f;
    int current = 0; // the resonance of the last drop
};

// Creates a water drop module into *p; SP_OK on success. Control thread.
int sp_drip_create(sp_drip** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_drip_destroy(sp_drip** p);

// Silences the module, with `deattack` seconds for a shake's energy to fade (0 or less: at
// once). Control thread.
int sp_drip_init(sp_data* sp, sp_drip* p, float deattack);

// One sample into *out; a non-zero *trigger shakes first (a null trigger is 0). Render thread.
int sp_drip_compute(sp_data* sp, sp_drip* p, const SPFLOAT* trigger, SPFLOAT* out);
