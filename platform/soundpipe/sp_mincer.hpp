#pragma once

#include "platform/foundation/FFT.hpp"
#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Phase-locked vocoder module: plays a function table at a movable position, transposed
// independently of the position, mono.
//
// Inputs: `time` (the read position in seconds; a position near an end of the table reads the
// nearest frames wholly inside it, a position outside the table reads silence),
// `amp` (output gain) and `pitch` (transposition ratio, 1 unchanged; 0 or less gives silence).
//
// Every hop of a quarter window the module analyses two Hann-windowed frames of the table:
// one centred at the position, and one a hop x pitch earlier. Each spectral peak of the first
// frame advances its output phase by the phase difference between the two frames at that bin,
// so the sound follows the table's own frequencies whether the position moves forward, back or
// stands still; bins around a peak keep their phase offset to it (phase locking). A peak at
// bin k moves to output bin k x pitch with the bins around it, and the output frames
// overlap-add with the hop.
// Transforms run in single precision through platform::FFT, planned at init; compute only
// executes them. The table is read, never copied or freed.
// Reference: J. Laroche and M. Dolson, "Improved phase vocoder time-scale modification of
// audio" (1999), identity phase locking; the table-reading vocoder of the Music N family
// ("mincer").
struct sp_mincer {
    SPFLOAT time = 0.0f;
    SPFLOAT amp = 1.0f;
    SPFLOAT pitch = 1.0f;

    const sp_ftbl* ft = nullptr;
    double rate = 44100.0;
    std::size_t window = 0;
    std::size_t hop = 0;
    std::unique_ptr<platform::FFT> fft;
    std::vector<float> hann;
    std::vector<float> frame;
    std::vector<std::complex<float>> current;
    std::vector<std::complex<float>> earlier;
    std::vector<std::complex<float>> synthesis;
    std::vector<float> magnitude;
    std::vector<float> angle;        // the phase of each bin of the frame at the position
    std::vector<float> phase;        // the output phase of each bin
    std::vector<std::uint32_t> peak; // the peak each bin follows
    std::vector<std::uint8_t> advanced; // output bins whose phase moved this hop
    std::vector<float> shaped;       // the inverse transform
    std::vector<float> accumulator;  // overlap-add, `window` samples
    std::size_t position = 0;        // sample within the hop
};

// Creates a vocoder into *p; SP_OK on success. Control thread.
int sp_mincer_create(sp_mincer** p);

// Destroys *p (not its table) and sets it to null; a null module is ignored. Control thread.
int sp_mincer_destroy(sp_mincer** p);

// Plans the transforms of `winsize` points (a power of two from 16 to 65536) over the table;
// SP_NOT_OK, and silence, for another size or a missing or empty table. Time 0, amp 1,
// pitch 1. Control thread.
int sp_mincer_init(sp_data* sp, sp_mincer* p, const sp_ftbl* ft, int winsize);

// One sample: *out. Render thread.
int sp_mincer_compute(sp_data* sp, sp_mincer* p, const SPFLOAT* in, SPFLOAT* out);
