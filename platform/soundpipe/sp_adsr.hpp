#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>

// Attack, decay, sustain and release envelope module, driven by a gate.
//
// Inputs: `atk` (seconds from 0 to 1), `dec` (seconds from 1 to the sustain level), `sus`
// (level; above 1 amplifies) and `rel` (seconds from the level at the gate's fall to 0).
// Negative times and levels count as 0; a time of 0 jumps.
//
// A rising gate (a value above 0 after one at or below 0) attacks from the present level
// toward 1 at 1 / atk per second, then decays toward `sus` at |1 - sus| / dec per second
// (never slower than the remaining distance in `dec`) and holds `sus`, following it when it
// moves. A falling gate releases along a straight line that reaches exactly 0 after
// rel x sr frames counted from the fall (truncated; a release time changed on the way keeps
// that count from the fall); the module is then idle and outputs 0 until the gate rises again.
// Every stage ends exactly on its target, so no level lingers near 0. Rates are derived again
// only when an input changes.
// Reference: the linear-segment ADSR of the Music N family (R. Bristow-Johnson's notes on
// envelope generators give the same segments).
struct sp_adsr {
    enum class Stage : std::uint8_t { idle, attack, decay, sustain, release };

    SPFLOAT atk = 0.1f;
    SPFLOAT dec = 0.1f;
    SPFLOAT sus = 0.5f;
    SPFLOAT rel = 0.3f;

    double sampleRate = 44100.0;
    // The inputs the rates were derived from.
    float cachedAtk = -1.0f;
    float cachedDec = -1.0f;
    float cachedRel = -1.0f;
    float attackStep = 0.0f;    // per frame; 0 means a jump
    float decayPerFrame = 0.0f; // 1 / (dec x sr); 0 means a jump

    Stage stage = Stage::idle;
    bool gateOpen = false;
    float level = 0.0f;
    // The attack's and decay's level in double precision, so steps far below a float's
    // resolution (long times at high rates) still add up; resynchronised whenever `level`
    // was set elsewhere.
    double exactLevel = 0.0;
    float releaseStep = 0.0f;
    std::int64_t releaseElapsed = 0;   // frames since the gate fell
    std::int64_t releaseRemaining = 0; // frames until the level is 0
};

// Creates an envelope into *p; SP_OK on success. Control thread.
int sp_adsr_create(sp_adsr** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_adsr_destroy(sp_adsr** p);

// Idle at level 0 with a closed gate; inputs 0.1 s, 0.1 s, 0.5, 0.3 s at the record's rate. Control thread.
int sp_adsr_init(sp_data* sp, sp_adsr* p);

// One frame: *out = the envelope after the gate *in. Render thread.
int sp_adsr_compute(sp_data* sp, sp_adsr* p, const SPFLOAT* in, SPFLOAT* out);

namespace platform::soundpipe {

// One frame of the envelope for `gate`; returns its level. Render thread.
float adsrFrame(sp_adsr& p, float gate) noexcept;

// `count` frames of the envelope for a gate held at `gate`, into `levels`: frame by frame,
// except that a held sustain or a closed idle envelope fills the rest at once. Render thread.
void adsrBlock(sp_adsr& p, float gate, float* levels, int count) noexcept;

} // namespace platform::soundpipe
