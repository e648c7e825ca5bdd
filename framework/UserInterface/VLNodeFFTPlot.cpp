#include "framework/UserInterface/VLNodeFFTPlot.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/DispatchQueue.hpp"

#include <algorithm>

std::shared_ptr<VLNodeFFTPlot> VLNodeFFTPlot::create(std::shared_ptr<VLNode> node, const CGRect& frame,
                                                     std::int64_t bufferSize) {
    platform::uikitRequireMainThread("VLNodeFFTPlot::create");
    auto plot = platform::makeUIObject<VLNodeFFTPlot>();
    plot->initWithNode(std::move(node), frame, bufferSize);
    return plot;
}

void VLNodeFFTPlot::prepareTap() {
    if (fft_) return;
    fft_ = platform::MagnitudeFFT::create(
        bufferSize(), static_cast<float>(VLSettings::sampleRate()),
        [this](platform::MagnitudeFFT& fft, const float* data, std::size_t count) { fftUpdated(fft, data, count); });
    if (fft_) padded_.assign(bufferSize(), 0.0f);
}

void VLNodeFFTPlot::tapped(AVAudioPCMBuffer& buffer) {
    if (buffer.channelCount() == 0 || !fft_) return;
    const std::span<const float> frames = newestFrames(buffer, bufferSize());
    if (frames.size() == bufferSize()) {
        fft_->computeWithBuffer(frames.data(), frames.size());
        return;
    }
    // The analyser transforms exactly `bufferSize` samples: a shorter buffer is padded.
    std::copy(frames.begin(), frames.end(), padded_.begin());
    std::fill(padded_.begin() + static_cast<std::ptrdiff_t>(frames.size()), padded_.end(), 0.0f);
    fft_->computeWithBuffer(padded_.data(), padded_.size());
}

// Kept on purpose: the plot shows `bufferSize` values of which only the first half
// are magnitudes, so the spectrum fills the left half and the right half stays zero.
void VLNodeFFTPlot::fftUpdated(platform::MagnitudeFFT&, const float* fftData, std::size_t count) {
    std::vector<float> values(bufferSize(), 0.0f);
    std::copy_n(fftData, std::min<std::size_t>({count, bufferSize() / 2, values.size()}), values.begin());
    auto self = std::static_pointer_cast<VLNodeFFTPlot>(shared_from_this());
    DispatchQueue::main()->async([self, values = std::move(values)] {
        self->updateBuffer(values.data(), static_cast<std::uint32_t>(values.size()));
    });
}
