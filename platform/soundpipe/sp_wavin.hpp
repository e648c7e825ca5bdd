#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>

// WAV input module: opens a WAV file and reads its interleaved samples at fractional
// indices, linearly interpolated between the samples at floor(index) and floor(index) + 1.
// Reads go through a window of up to 1024 interleaved samples that is refilled from the
// file, starting at floor(index), whenever an index leaves it. Indices outside the file
// read 0. Every call may read the disk: call it from a thread that may wait, never the
// render thread.
struct sp_wavin {
    static constexpr int kWindowSamples = 1024;

    struct sf_private_tag* file = nullptr; // the open file (libsndfile), or null
    int sr = 0;                       // frames per second of the file
    int chans = 0;                    // channel count
    std::uint64_t size = 0;           // interleaved samples in the file
    SPFLOAT buf[kWindowSamples] = {}; // the window
    std::uint64_t bufStart = 0;       // interleaved index of buf[0]
    std::uint32_t bufCount = 0;       // samples the window holds (0: empty)
};

// Creates a reader without a file into *p; SP_OK on success. Control thread.
int sp_wavin_create(sp_wavin** p);
// Closes the file, destroys *p and sets it to null; a null reader is ignored. Control thread.
int sp_wavin_destroy(sp_wavin** p);
// Opens the WAV file at `path` (an earlier file is closed first); SP_NOT_OK, with no file
// open, when it is missing, unreadable or not WAV.
int sp_wavin_init(sp_data* sp, sp_wavin* p, const char* path);
// The interleaved sample at the fractional `index` into *out (0 without a file).
int sp_wavin_get_sample(sp_data* sp, sp_wavin* p, SPFLOAT* out, double index);
// Positions the file at its first sample; the window refills on the next read.
int sp_wavin_reset_to_start(sp_data* sp, sp_wavin* p);
// Positions the file at interleaved sample `sample`; the window refills on the next read.
int sp_wavin_seek(sp_data* sp, sp_wavin* p, std::uint64_t sample);
