#pragma once

#include "platform/foundation/FFT.hpp"
#include "platform/soundpipe/sp_data.hpp"
#include "platform/soundpipe/sp_ftbl.hpp"

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

// Partitioned convolution module: convolves its input with the impulse response held in
// a function table, mono.
//
// Uniformly partitioned overlap-save convolution: the response is cut into partitions of
// `iPartLen` samples, each transformed once at init; every `iPartLen` input samples the
// newest block is transformed, the spectra of the last blocks are multiplied with the
// partitions' spectra and summed, and one inverse transform gives the next block of output.
// The output is the exact convolution delayed by one partition (`iPartLen` samples).
// Transforms run in single precision through platform::FFT, planned at init; compute only
// executes them. The table is read, never copied or freed, so several modules can share one.
// Reference: T. G. Stockham, "High-speed convolution and correlation" (1966); F. Wefers,
// "Partitioned convolution algorithms for real-time auralization" (2015), uniformly
// partitioned overlap-save.
struct sp_conv {
    std::size_t partition = 0;   // samples per partition
    std::size_t partitions = 0;  // partitions of the response
    std::size_t fftSize = 0;     // at least 2 x partition
    std::unique_ptr<platform::FFT> fft;
    std::vector<std::complex<float>> responseSpectra;  // partitions x bins
    std::vector<std::complex<float>> inputSpectra;     // a ring of the last `partitions` blocks
    std::vector<std::complex<float>> sum;
    std::vector<float> window;   // the last fftSize input samples
    std::vector<float> result;   // the inverse transform
    std::vector<float> output;   // the block being played, `partition` samples
    std::size_t position = 0;    // sample within the block
    std::size_t newest = 0;      // ring slot of the newest block's spectrum
};

// Creates a convolution module into *p; SP_OK on success. Control thread.
int sp_conv_create(sp_conv** p);

// Destroys *p (not its table) and sets it to null; a null module is ignored. Control thread.
int sp_conv_destroy(sp_conv** p);

// Plans the transforms and transforms the response of `ft` in partitions of `iPartLen`
// samples. A length that is not a power of two from 4 to 32768 is refused with the logged
// error "conv: invalid partition size.", as is a missing or empty table; a refused module
// gives silence. Control thread.
int sp_conv_init(sp_data* sp, sp_conv* p, sp_ftbl* ft, SPFLOAT iPartLen);

// One sample: *out = the convolution, one partition late. Render thread.
int sp_conv_compute(sp_data* sp, sp_conv* p, const SPFLOAT* in, SPFLOAT* out);
