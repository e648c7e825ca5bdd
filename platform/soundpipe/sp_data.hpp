#pragma once

#include <cstdint>

// The shared data record of the DSP module layer: the sample rate and channel
// count every module reads, created and destroyed in the module layer's
// create/destroy shape. Modules (`sp_<name>_create`, `_init`, `_compute`,
// `_destroy`) take the record as their first argument.

using SPFLOAT = float;

inline constexpr int SP_OK = 1;
inline constexpr int SP_NOT_OK = 0;

inline constexpr int SP_MAX_CHANNELS = 16;

struct sp_data {
    SPFLOAT out[SP_MAX_CHANNELS] = {}; // one frame of output, `nchan` values
    int sr = 44100;              // sample rate, frames per second
    int nchan = 1;               // channel count
    unsigned long len = 5 * 44100;
    unsigned long pos = 0;       // frames computed so far
    std::uint32_t rand = 0;      // state of the modules' random source
};

// Creates a record with one channel at 44100 Hz into *spp. Control thread.
int sp_create(sp_data** spp);

// Creates a record with `nchan` channels (1 to 16) at 44100 Hz into *spp. Control thread.
int sp_createn(sp_data** spp, int nchan);

// Destroys the record at *spp and sets *spp to null; a null record is ignored. Control thread.
int sp_destroy(sp_data** spp);

// Sets the seed of the record's random source. Any thread.
int sp_srand(sp_data* sp, std::uint32_t val);

// The next value of the record's random source (a linear congruential generator). Render thread.
std::uint32_t sp_rand(sp_data* sp);
