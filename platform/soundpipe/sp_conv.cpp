/*
 * Convolves a mono signal with a table by partitioned overlap-save FFT blocks. Init stores the
 * spectra of the response's blocks, so the table is not read afterwards. Compute collects one
 * block of input while playing the block computed before, which delays the output by one
 * partition; the call that completes a block does all the transform work. Until an init succeeds,
 * the output is silence.
 */
#include "platform/soundpipe/sp_conv.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include "platform/foundation/OSLog.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

const OSLog& convLog() {
    static const OSLog log("org.velora.platform", "soundpipe");
    return log;
}

constexpr std::size_t kMinimumPartition = 4;
// The transform spans at least two partitions, hence half the largest FFT size.
constexpr std::size_t kMaximumPartition = platform::FFT::kMaximumSize / 2;

// Accepts whole powers of two within the limits. The negated comparison also rejects NaN, and the
// range is checked before the cast; 100.5 would truncate to 100 and fail the equality.
bool validPartition(SPFLOAT length) {
    if (!(length >= static_cast<SPFLOAT>(kMinimumPartition)) || length > static_cast<SPFLOAT>(kMaximumPartition))
        return false;
    const auto n = static_cast<std::size_t>(length);
    return static_cast<SPFLOAT>(n) == length && (n & (n - 1)) == 0;
}

void clear(sp_conv& p) {
    p.fft.reset();
    p.partition = p.partitions = p.fftSize = 0;
    p.responseSpectra.clear();
    p.inputSpectra.clear();
    p.sum.clear();
    p.window.clear();
    p.result.clear();
    p.output.clear();
    p.position = p.newest = 0;
}

// Transforms the newest block and sums the products of the last blocks with the
// response's partitions into the next block of output. Render thread.
void convolveBlock(sp_conv& p) noexcept {
    const std::size_t bins = p.fft->binCount();
    std::complex<float>* newest = p.inputSpectra.data() + p.newest * bins;
    p.fft->forwardReal(p.window, std::span(newest, bins));
    std::fill(p.sum.begin(), p.sum.end(), std::complex<float>{});
    // Walks back through the ring so that partition k meets the input block k blocks old: with 3
    // partitions and newest 1, the slots are 1, 0, 2.
    std::size_t slot = p.newest;
    for (std::size_t k = 0; k < p.partitions; ++k) {
        const std::complex<float>* x = p.inputSpectra.data() + slot * bins;
        const std::complex<float>* h = p.responseSpectra.data() + k * bins;
        std::complex<float>* s = p.sum.data();
        for (std::size_t b = 0; b < bins; ++b) s[b] += x[b] * h[b];
        slot = slot == 0 ? p.partitions - 1 : slot - 1;
    }
    p.fft->inverseReal(p.sum, p.result);
    // Cancels the factor of fftSize that the forward and inverse transforms leave together.
    const float scale = 1.0f / static_cast<float>(p.fftSize);
    // Circular wrap-around spoils only the first partition - 1 results, so the last block is the
    // true linear convolution.
    const std::size_t tail = p.fftSize - p.partition;
    for (std::size_t i = 0; i < p.partition; ++i) p.output[i] = p.result[tail + i] * scale;
    // The window slides on by one block; the oldest slot takes the next spectrum.
    std::copy(p.window.begin() + static_cast<std::ptrdiff_t>(p.partition), p.window.end(), p.window.begin());
    p.newest = p.newest + 1 == p.partitions ? 0 : p.newest + 1;
}

}  // namespace

int sp_conv_create(sp_conv** p) { return platform::soundpipe::createModule(p); }

int sp_conv_destroy(sp_conv** p) { return platform::soundpipe::destroyModule(p); }

int sp_conv_init(sp_data*, sp_conv* p, sp_ftbl* ft, SPFLOAT iPartLen) {
    if (!p) return SP_NOT_OK;
    clear(*p);
    if (!validPartition(iPartLen)) {
        os_log_with_type(convLog(), OSLogType::error, "conv: invalid partition size.");
        return SP_NOT_OK;
    }
    if (!ft || !ft->tbl || ft->size == 0) {
        os_log_with_type(convLog(), OSLogType::error, "conv: no impulse response.");
        return SP_NOT_OK;
    }
    const auto n = static_cast<std::size_t>(iPartLen);
    const std::size_t fftSize = std::max(2 * n, platform::FFT::kMinimumSize);
    auto fft = platform::FFT::create(fftSize);
    if (!fft) return SP_NOT_OK;
    // Rounds up so a short last piece counts: 1000 samples in partitions of 256 make 4, the last
    // holding 232.
    const std::size_t partitions = (ft->size + n - 1) / n;
    const std::size_t bins = fft->binCount();
    try {
        p->responseSpectra.assign(partitions * bins, {});
        p->inputSpectra.assign(partitions * bins, {});
        p->sum.assign(bins, {});
        p->window.assign(fftSize, 0.0f);
        p->result.assign(fftSize, 0.0f);
        p->output.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        clear(*p);
        return SP_NOT_OK;
    }
    // Each partition, zero-padded to the transform size.
    std::vector<float> padded(fftSize);
    for (std::size_t k = 0; k < partitions; ++k) {
        std::fill(padded.begin(), padded.end(), 0.0f);
        const std::size_t begin = k * n;
        const std::size_t count = std::min(n, ft->size - begin);
        std::copy(ft->tbl + begin, ft->tbl + begin + count, padded.begin());
        fft->forwardReal(padded, std::span(p->responseSpectra.data() + k * bins, bins));
    }
    // Set only once the spectra are ready, since compute takes a non-null transform as the sign of
    // a usable module.
    p->fft = std::move(fft);
    p->partition = n;
    p->partitions = partitions;
    p->fftSize = fftSize;
    return SP_OK;
}

int sp_conv_compute(sp_data*, sp_conv* p, const SPFLOAT* in, SPFLOAT* out) {
    if (!p->fft) {
        *out = 0.0f;
        return SP_OK;
    }
    // New input fills the window's last block; the blocks before it hold the history overlap-save
    // needs.
    p->window[p->fftSize - p->partition + p->position] = *in;
    *out = p->output[p->position];
    // The output was read first, because convolveBlock overwrites the whole output block.
    if (++p->position == p->partition) {
        p->position = 0;
        convolveBlock(*p);
    }
    return SP_OK;
}
