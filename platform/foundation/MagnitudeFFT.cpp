/*
 * Runs a real FFT over one full buffer and hands the scaled squared magnitudes to a delegate. Each
 * computation overwrites the same member buffers, so the delegate's pointer holds this spectrum
 * only until the next one.
 */
#include "platform/foundation/MagnitudeFFT.hpp"

#include <span>

namespace platform {

std::unique_ptr<MagnitudeFFT> MagnitudeFFT::create(std::size_t maximumBufferSize, float sampleRate,
                                                   Delegate delegate) {
    auto fft = FFT::create(maximumBufferSize);
    if (!fft) return nullptr;
    return std::unique_ptr<MagnitudeFFT>(new MagnitudeFFT(std::move(fft), sampleRate, std::move(delegate)));
}

MagnitudeFFT::MagnitudeFFT(std::unique_ptr<FFT> fft, float sampleRate, Delegate delegate)
    : fft_(std::move(fft)),
      sampleRate_(sampleRate),
      delegate_(std::move(delegate)),
      bins_(fft_->binCount()),
      magnitudes_(fft_->size() / 2) {}

bool MagnitudeFFT::computeWithBuffer(const float* samples, std::size_t count) {
    if (!samples || count != fft_->size()) return false;
    if (!fft_->forwardReal(std::span<const float>(samples, count), bins_)) return false;
    // std::norm squares the scale too: for 1024 samples it is 10 / 2048, about 0.00488, so the
    // power is multiplied by about 0.0000238.
    const float scale = 10.0f / (2.0f * static_cast<float>(count));
    for (std::size_t k = 0; k < magnitudes_.size(); ++k) magnitudes_[k] = std::norm(bins_[k] * scale);
    if (delegate_) delegate_(*this, magnitudes_.data(), magnitudes_.size());
    return true;
}

} // namespace platform
