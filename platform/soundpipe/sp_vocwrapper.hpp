#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <array>

// Vocal tract module: a Kelly-Lochbaum waveguide of the tract from glottis to lips (Kelly and
// Lochbaum, "Speech synthesis", Proc. 4th Int. Congr. Acoustics, 1962), with a nasal branch
// joined at the velum by a three-way junction, driven by a Rosenberg glottal pulse (Rosenberg,
// "Effect of glottal pulse shape on the quality of natural vowels", JASA 49, 1971) with aspiration
// noise; the radiated sound is the time derivative of the flow leaving lips and nose, taken
// as a central difference.
//
// The tract has about 22 sections per 44.1 kHz (a 17 cm tract at one section per sample), the
// nose 64 % of that. Fields: `freq` (glottal frequency, Hz; 0 or less: no voicing), `pos` (tongue
// position, 0 back to 1 front), `diam` (tongue diameter, 0 closed to 1 open), `tenseness` (0 all
// breath to 1 fully voiced), `nasal` (velum opening, 0 closed to 1 open). The tract's shape is
// recomputed when `pos`, `diam` or `nasal` change.
struct sp_vocwrapper {
    static constexpr int kMaxSections = 128;
    using Line = std::array<float, kMaxSections + 1>;

    float freq = 160.0f;
    float pos = 0.5f;
    float diam = 1.0f;
    float tenseness = 0.6f;
    float nasal = 0.0f;

    int sections = 0, noseSections = 0, velum = 0;
    Line right{}, left{}, junctionRight{}, junctionLeft{}, reflection{}, area{};
    Line noseRight{}, noseLeft{}, noseJunctionRight{}, noseJunctionLeft{}, noseReflection{}, noseArea{};
    float shapeFor[3] = {-1.0f, -1.0f, -1.0f};
    double phase = 0.0;
    float noise = 0.0f;
    float lastOutput = 0.0f;
    float twoBack = 0.0f;
    float fade = 1.0f;
};

// Creates a vocal tract module into *p; SP_OK on success. Control thread.
int sp_vocwrapper_create(sp_vocwrapper** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_vocwrapper_destroy(sp_vocwrapper** p);

// Sizes the tract for the record's rate and sets it at rest. Control thread.
int sp_vocwrapper_init(sp_data* sp, sp_vocwrapper* p);

// One sample into *out; the input is not read and may be null. Render thread.
int sp_vocwrapper_compute(sp_data* sp, sp_vocwrapper* p, const SPFLOAT* in, SPFLOAT* out);
