#pragma once

#include "app/Audio/DvxInstrument.hpp"
#include "app/presets/SFZCollectionFromDB.hpp"

#include <cstdint>
#include <memory>

// The sounds of the assets bundle's sound table loaded into the layers' samplers by their
// numbers; a sound the table does not hold is logged and leaves its layer as it was. Returns
// how many layers took their sound. Control thread.
int loadLayerSounds(DvxInstrument& instrument, std::int64_t layer1Sound, std::int64_t layer2Sound);

// The sound list of the assets bundle's sound table; none (logged) without a bundle or a
// readable table. Control thread.
std::shared_ptr<SFZCollectionFromDB> loadSoundDatabase();

// Loads the sound with this number into the layer's sampler (layer 1 or 2). The layer's sound
// changes only when the sampler took the sound; a number the table does not hold, or a sound
// none of whose samples loads, is logged and leaves the layer as it was. Control thread.
bool loadLayerSound(DvxInstrument& instrument, int layer, std::int64_t soundNumber, const SFZCollection& database);
bool loadLayerSound(DvxInstrument& instrument, int layer, std::int64_t soundNumber);

// The two sounds a new session starts with.
inline constexpr std::int64_t kDefaultLayer1Sound = 206;
inline constexpr std::int64_t kDefaultLayer2Sound = 74;
