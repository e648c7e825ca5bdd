#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

// A discrete Fourier transform of one power-of-two size, real and complex, forward
// and unnormalised inverse, over FFTW in single precision.
//
// The plans are made once, on the control thread, when the object is created; every
// transform afterwards runs on caller buffers (or, when a caller buffer is misaligned
// or the complex transform runs in place, on buffers the object owns), so it allocates,
// locks and waits for nothing and may run on the render thread. An inverse after a
// forward transform gives the input times `size()`: callers scale.
//
// Layout: a real transform of n samples has n/2 + 1 bins, bin k at k * rate / n; the
// inverse real transform reads the imaginary parts of bins 0 and n/2 as zero.

struct fftwf_plan_s;

namespace platform {

class FFT {
public:
    using Complex = std::complex<float>;

    static constexpr std::size_t kMinimumSize = 16;
    static constexpr std::size_t kMaximumSize = 65536;

    // Plans the transforms of `size` points; null, with a logged error, unless `size` is
    // a power of two from kMinimumSize to kMaximumSize. Control thread; planning holds
    // the process-wide planner lock.
    static std::unique_ptr<FFT> create(std::size_t size);

    // Releases the plans under the planner lock. Control thread.
    ~FFT();

    FFT(const FFT&) = delete;
    FFT& operator=(const FFT&) = delete;

    // Points of the transform. Any thread.
    std::size_t size() const noexcept { return size_; }

    // Bins of a real transform: size() / 2 + 1. Any thread.
    std::size_t binCount() const noexcept { return size_ / 2 + 1; }

    // `input` (size() samples) to `bins` (binCount()). Render thread or any other; one
    // call at a time per object. False, `bins` untouched, when a length differs.
    bool forwardReal(std::span<const float> input, std::span<Complex> bins) noexcept;

    // `bins` (binCount()) to `output` (size() samples), unnormalised; `bins` stays as it
    // was. Render thread or any other; one call at a time. False, `output` untouched,
    // when a length differs.
    bool inverseReal(std::span<const Complex> bins, std::span<float> output) noexcept;

    // `input` to `output`, both size() values; the two may be the same buffer. Render
    // thread or any other; one call at a time. False, `output` untouched, when a length
    // differs.
    bool forwardComplex(std::span<const Complex> input, std::span<Complex> output) noexcept;

    // The unnormalised inverse of forwardComplex, with the same rules.
    bool inverseComplex(std::span<const Complex> input, std::span<Complex> output) noexcept;

private:
    struct Plans;
    explicit FFT(std::size_t size);

    bool complexTransform(fftwf_plan_s* plan, std::span<const Complex> input, std::span<Complex> output) noexcept;

    std::size_t size_;
    std::unique_ptr<Plans> plans_;
};

} // namespace platform
