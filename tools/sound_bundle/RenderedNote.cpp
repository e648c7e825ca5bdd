/*
 * Turns note numbers into pitch, doubling every twelve notes: 81 gives 880 Hz.
 */
#include "tools/sound_bundle/RenderedNote.hpp"

#include <cmath>

namespace soundbundle {

double noteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

}  // namespace soundbundle
