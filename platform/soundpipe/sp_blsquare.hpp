#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>

// Band-limited pulse oscillator module: a pulse of duty cycle `width` whose every edge is
// replaced by a band-limited step, so the output is the continuous pulse filtered by a
// linear-phase low-pass and sampled.
//
// Fields: `freq` in Hz (its magnitude is used, at most half the rate), `amp` (peak level),
// `width` (0 to 1, the fraction of each cycle at +amp; values outside are held there).
// The output is +level while the phase is below the width and -level after, `kStepLength / 2`
// samples late (the centre of the step), with the level `amp` divided by the peak the
// band-limited train of that frequency and width reaches: no sample exceeds `amp`. A square
// wave of a few hundred hertz keeps almost its whole level; a pulse of a sample or two, or a
// train of little more than its fundamental, up to a third less.
//
// The step is the running integral of a Blackman-windowed sinc of `kStepLength` samples
// with its cut-off at 0.42 of the rate: flat to about 16 kHz at 44.1 kHz, and components
// from 0.5 of the rate on (those that would alias) some 70 dB down. Each edge is a jump of
// the pulse at a fractional sample time; a sample is the level before the last
// `kStepLength` samples plus every jump within them weighted by the step at its age. Older
// edges are folded into the level.
// Reference: Stilson and Smith, "Alias-free digital synthesis of classic analog waveforms"
// (ICMC 1996), the band-limited step (BLEP) form of their impulse-train method.
struct sp_blsquare {
    static constexpr int kStepLength = 32;      // samples a step takes
    static constexpr int kMaximumEdges = 128;   // edges kept within the step's length

    float freq = 440.0f; // Hz
    float amp = 1.0f;    // peak level
    float width = 0.5f;  // duty cycle, 0 to 1

    double phase = 0.0;  // position in the cycle, 0 to 1
    double time = 0.0;   // samples computed since init
    float level = 1.0f;  // the pulse level before the oldest edge kept
    bool high = true;    // the pulse is at +1 now
    int first = 0;       // ring index of the oldest edge
    int edgeCount = 0;   // edges kept
    double edgeTime[kMaximumEdges] = {}; // sample time of each edge
    float edgeJump[kMaximumEdges] = {};  // height of each edge (+2 or -2)
    double inverseRate = 1.0 / 44100.0;
    const float* steps = nullptr; // the step, sampled 64 times a sample (set by init)
    const float* peaks = nullptr; // the trains' peaks by part lengths (set by init)
    double peakIncrement = -1.0;  // the increment and width `gain` is for
    double peakWidth = -1.0;
    float gain = 1.0f;            // 1 / the peak of the present train
    bool primed = false;          // the first edge, out of silence, is placed
};

// Creates a pulse oscillator into *p; SP_OK on success. Control thread.
int sp_blsquare_create(sp_blsquare** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_blsquare_destroy(sp_blsquare** p);

// Starts at phase 0, 440 Hz, amplitude 1, width 0.5, at the record's rate; the first sample
// places an edge from silence to the level of the width it finds (high unless the width is
// 0), which the output follows `kStepLength / 2` samples late as it does every edge.
// Control thread.
int sp_blsquare_init(sp_data* sp, sp_blsquare* p);

// One sample into *out (0 before init); the input is not read and may be null. Render thread.
int sp_blsquare_compute(sp_data* sp, sp_blsquare* p, const SPFLOAT* in, SPFLOAT* out);
