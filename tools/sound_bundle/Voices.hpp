#pragma once

#include "tools/sound_bundle/RenderedNote.hpp"

namespace soundbundle {

// The sound designs of the bundle, one renderer per instrument.
enum class Voice {
    warmKeys,       // additive electric keys with a soft tine onset and a slow stereo chorus; looped
    glassBell,      // additive struck bar: inharmonic modes that decay; one-shot
    nylonPluck,     // STK plucked string through a gentle low-pass; one-shot
    bowedEnsemble,  // two STK bowed strings, detuned and panned apart; crossfaded loop
    softOrgan,      // additive drawbar organ with a short key click; looped
    deepSub,        // additive sine bass with a touch of harmonics; looped
};

// Renders one note of `voice`. Throws std::runtime_error when a model fails or the result is not finite.
RenderedNote renderVoice(Voice voice, const NoteRequest& request);

}  // namespace soundbundle
