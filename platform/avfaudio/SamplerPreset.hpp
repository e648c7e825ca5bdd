#pragma once

#include "platform/avfaudio/SamplerZone.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <expected>
#include <vector>

namespace platform {

// The zones a sampler preset dictionary plays (the sampler unit's class-info property).
//
// The preset's "Instrument" holds "Layers"; each layer's "Zones" play in order, every
// layer after the one before. A zone names its sample by "waveform", a number whose file
// is the preset's "file-references" entry "Sample:<number>", and plays from "min key" to
// "max key" with "root key" as its pitch. "pitch tracking" false plays the sample at its
// recorded pitch on every key of the range (absent: the keys transpose it); "loop enabled"
// true loops the file's own loop, or the whole file when it has none (absent or false: no
// loop); "enabled" false leaves the zone out. A layer whose "trigger mode" is 11 plays its
// zones one-shot: note-offs do not end them.
//
// Each file is read once through loadSamplerZone. A preset that is not shaped so, a zone
// whose waveform has no file reference, or a file that is missing or cannot be read gives
// an error naming the zone or file; nothing is kept of a preset that fails. Control thread.
std::expected<std::vector<SamplerZone>, Error> loadPresetZones(const PropertyListDictionary& preset);

} // namespace platform
