#pragma once

#include "tools/sound_bundle/RenderedNote.hpp"

#include <vector>

namespace soundbundle {

// One sine component of an additive sound.
struct Partial {
    double ratio = 1.0;        // frequency as a multiple of the note's fundamental
    double amplitude = 1.0;    // steady amplitude
    int detuneCycles = 0;      // looped sounds: extra whole cycles per loop, a slow beat against the rest
    double pan = 0.0;          // -1 left … +1 right (stereo notes)
    double phase = 0.0;        // start phase, radians
    double decaySeconds = 0.0; // one-shot sounds: time to fall by 1/e; 0 holds steady
    double transient = 0.0;    // extra amplitude at the onset, gone after the transient time
};

// An additive sound: its partials and envelope times, in seconds.
struct AdditiveSound {
    std::vector<Partial> partials;
    double attackSeconds = 0.005;
    double transientSeconds = 0.0;
    // Looped sounds: where the loop starts (after attack and transient), its length to aim at and the release tail.
    double loopStartSeconds = 0.0;
    double loopSeconds = 0.0;
    double tailSeconds = 0.0;
    // One-shot sounds: the whole length.
    double lengthSeconds = 0.0;
};

// Renders a looped additive note. Every partial makes a whole number of cycles over the
// loop, so from the loop start on the signal repeats exactly and the loop is seamless; the
// fundamental is retuned by far less than a cent to fit. Partials at or above 0.45 of the
// sample rate are left out.
RenderedNote renderLoopedAdditive(const AdditiveSound& sound, const NoteRequest& request);

// Renders a one-shot additive note whose partials decay; its end fades to silence.
RenderedNote renderOneShotAdditive(const AdditiveSound& sound, const NoteRequest& request);

}  // namespace soundbundle
