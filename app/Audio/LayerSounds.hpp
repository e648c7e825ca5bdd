#pragma once

#include "app/Audio/DvxInstrument.hpp"

#include <cstdint>

// The sounds of the assets bundle's sound table loaded into the layers' samplers by their
// numbers; a sound the table does not hold is logged and leaves its layer as it was. Returns
// how many layers took their sound. Control thread.
int loadLayerSounds(DvxInstrument& instrument, std::int64_t layer1Sound, std::int64_t layer2Sound);

// The two sounds a new session starts with.
inline constexpr std::int64_t kDefaultLayer1Sound = 206;
inline constexpr std::int64_t kDefaultLayer2Sound = 74;
