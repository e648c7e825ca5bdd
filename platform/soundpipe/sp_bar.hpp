#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>
#include <vector>

// Stiff bar module: an explicit finite-difference scheme for the damped Euler-Bernoulli bar
// u_tt = -K^2 u_xxxx - 2 sigma u_t + 2 b u_txx on a bar of unit length (Bilbao, "Numerical Sound
// Synthesis", Wiley 2009, chapter 7), on the coarsest grid the scheme is stable on at the record's
// rate. A strike (the trigger) gives the bar a raised-cosine velocity profile; the output is the
// displacement read at a point that sweeps across the bar, without its offset (a DC blocker:
// a bar with a free end also moves as a whole).
//
// Init: stiffness `K` (the bar's clamped fundamental is about 107 K Hz; the model's stiffness is
// 30 K) and high-frequency loss `b`. Fields: `bcL`, `bcR` (ends: 1 clamped, 2 pivoting, 3 free;
// read to the nearest of these), `T30` (seconds to fall by 30 dB, at least 0.01), `scan` (sweeps
// per second of the reading point between 0.1 and 0.9 of the length), `pos` (strike centre, 0 to
// 1), `vel` (strike velocity), `wid` (strike width as a fraction of the length).
struct sp_bar {
    float bcL = 1.0f;
    float bcR = 1.0f;
    float T30 = 3.0f;
    float scan = 0.25f;
    float pos = 0.2f;
    float vel = 500.0f;
    float wid = 0.05f;

    int points = 0; // grid intervals N: points 0 to N
    std::vector<float> u, u1, u2; // now, one step and two steps back, with two ghost points per end
    float stiffness = 0.0f, loss = 0.0f;
    float mu = 0.0f, s = 0.0f;
    float lossFor = -1.0f, a0 = 1.0f, a1 = 1.0f;
    double phase = 0.0;
    float lastReading = 0.0f, lastBlocked = 0.0f, blocker = 0.995f;
};

// Creates a bar module into *p; SP_OK on success. Control thread.
int sp_bar_create(sp_bar** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_bar_destroy(sp_bar** p);

// Sizes the grid for stiffness `K` (above 0) and high-frequency loss `b` (0 or more) at the
// record's rate and sets the bar at rest. Control thread.
int sp_bar_init(sp_data* sp, sp_bar* p, float K, float b);

// One sample into *out; a non-zero *trigger strikes first (a null trigger is 0). Render thread.
int sp_bar_compute(sp_data* sp, sp_bar* p, const SPFLOAT* trigger, SPFLOAT* out);
