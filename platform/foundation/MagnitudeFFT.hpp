#pragma once

#include "platform/foundation/FFT.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// A power spectrum of audio buffers: the real FFT of n samples, scaled by 10 / (2n),
// as the squared magnitudes of its first n / 2 bins, handed to a delegate before the
// compute call returns.
class MagnitudeFFT {
public:
    // Receives the fft, a pointer to the n / 2 values and n / 2, on the computing thread.
    using Delegate = std::function<void(MagnitudeFFT& fft, const float* magnitudes, std::size_t count)>;

    // A spectrum of buffers of up to `maximumBufferSize` samples (a power of two from
    // FFT::kMinimumSize to FFT::kMaximumSize), or null with a logged error. Control thread.
    static std::unique_ptr<MagnitudeFFT> create(std::size_t maximumBufferSize, float sampleRate, Delegate delegate);

    // Transforms `count` samples (the maximum buffer size) and calls the delegate; false,
    // without a call, for another count. Any thread but the render thread; one call at a time.
    bool computeWithBuffer(const float* samples, std::size_t count);

    float sampleRate() const noexcept { return sampleRate_; }
    std::size_t maximumBufferSize() const noexcept { return fft_->size(); }

private:
    MagnitudeFFT(std::unique_ptr<FFT> fft, float sampleRate, Delegate delegate);

    std::unique_ptr<FFT> fft_;
    float sampleRate_;
    Delegate delegate_;
    std::vector<FFT::Complex> bins_;
    std::vector<float> magnitudes_;
};

} // namespace platform
