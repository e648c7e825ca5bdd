#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>
#include <vector>

// Test module: collects a fixed number of samples and reports their MD5 digest as text, so
// that a rendering can be fingerprinted and compared with an expected digest.
//
// The digest covers the whole n-sample area, 4 bytes per sample in memory order (the area
// starts zeroed, so samples not yet added hash as 0.0). Each comparison digests the area
// afresh, so reading the digest twice gives the same text.
struct sp_test {
    std::vector<float> samples;   // the collected samples, `size` of them
    std::uint32_t size = 0;       // samples to collect
    std::uint32_t pos = 0;        // samples added so far
    char md5[33] = {};            // the digest as 32 lower-case hexadecimal digits
};

// Creates a module for `n` samples into *t; SP_OK on success. Control thread.
int sp_test_create(sp_test** t, std::uint32_t n);

// Destroys *t and sets it to null; a null module is ignored. Control thread.
int sp_test_destroy(sp_test** t);

// Appends `sample` while fewer than `size` samples were added. Render thread; allocates nothing.
int sp_test_add_sample(sp_test* t, float sample);

// Digests the sample area into `md5` and returns SP_OK when it equals `expected` (may be null),
// else SP_NOT_OK. Control thread.
int sp_test_compare(sp_test* t, const char* expected);
