#pragma once

#include "tools/sound_bundle/RenderedNote.hpp"

#include <cstdint>

namespace soundbundle {

// Gives `note` a seamless sustain loop over loopStart…loopEnd: the last `crossfadeFrames`
// before the loop end fade into the frames before the loop start, so the frame at the loop
// end continues into the one after the loop start; after the loop end follows a copy of the
// frames after the loop start that fades to silence over `tailFrames` (the release).
// A signal already periodic over the loop needs no crossfade. The note must hold at least
// max(loopEnd, loopStart + tailFrames + 1) frames, and loopStart ≥ crossfadeFrames.
void makeSeamlessLoop(RenderedNote& note, std::int64_t loopStart, std::int64_t loopEnd,
                      std::int64_t crossfadeFrames, std::int64_t tailFrames);

// Fades the last `frames` frames of `note` to silence with a raised-cosine curve.
void fadeOutEnd(RenderedNote& note, std::int64_t frames);

}  // namespace soundbundle
