#pragma once

#include "tools/sound_bundle/RenderedNote.hpp"

namespace soundbundle {

// Voices rendered with STK models that need no rawwave files. STK's noise draws on the C
// library's rand(), so each note reseeds it from the request: the same request gives the
// same frames.

// A plucked string (Karplus-Strong) through a one-pole low-pass set by the brightness; one-shot.
RenderedNote renderPluckedString(const NoteRequest& request);

// Two bowed strings a few cents apart with their own light vibrato, panned left and right (stereo
// requests; mono takes their sum); its loop is crossfaded into the sustain.
RenderedNote renderBowedEnsemble(const NoteRequest& request);

}  // namespace soundbundle
