/*
 * Turns buffers tapped from a node into spectrum values for the main thread. The tap block hands
 * each buffer's samples to the FFT, whose callback, fftUpdated, copies the result and queues a
 * main-queue task that writes fftData_. The tap block and that task hold weak pointers, so neither
 * keeps the object alive between calls.
 */
#include "framework/Common/Taps/FFTTap/VLFFTTap.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/avfaudio/AVAudioNode.hpp"
#include "platform/foundation/DispatchQueue.hpp"

#include <algorithm>

// Half as many values as samples: 512 samples give 256 zeros, and a size of 0 or 1 gives an empty
// vector.
VLFFTTap::VLFFTTap(VLSettings::BufferLength fftSize)
    : fftSize_(fftSize), fftData_(fftSize.samplesCount() > 1 ? fftSize.samplesCount() / 2 : 0, 0.0) {}

std::shared_ptr<VLFFTTap> VLFFTTap::create(const std::shared_ptr<VLNode>& input, VLSettings::BufferLength fftSize) {
    std::shared_ptr<VLFFTTap> tap(new VLFFTTap(fftSize));
    const std::uint32_t n = fftSize.samplesCount();
    VLFFTTap* self = tap.get(); // the FFT lives inside the tap and never outlasts it
    tap->fft_ = platform::MagnitudeFFT::create(n, static_cast<float>(VLSettings::audioFormat().sampleRate()),
                                               [self](platform::MagnitudeFFT& fft, const float* data, std::size_t count) {
                                                   self->fftUpdated(fft, data, count);
                                               });
    auto node = input ? input->avAudioUnitOrNode() : nullptr;
    // Without a node the result is still non-null, but no tap feeds it.
    if (!node) return tap;
    std::weak_ptr<VLFFTTap> weak = tap;
    // Installed after fft_ is built, since buffers may arrive at once. The size is only a request
    // to the platform, hence the capacity check in the block.
    node->installTap(0, n, VLSettings::audioFormat(),
                     [weak, n](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime&) {
                         auto strong = weak.lock();
                         if (!strong) {
                             VLLog("Unable to create strong reference to self");
                             return;
                         }
                         if (!buffer || buffer->frameCapacity() < n) return;
                         buffer->setFrameLength(n);
                         if (buffer->floatChannelData() && strong->fft_) {
                             const float* channel = buffer->floatChannelData()[0];
                             // The length was just set to n, so this reads the last n frames of
                             // the capacity: 4800 with n = 512 starts at frame 4288.
                             strong->fft_->computeWithBuffer(channel + (buffer->frameCapacity() - buffer->frameLength()),
                                                             n);
                         }
                     });
    return tap;
}

void VLFFTTap::fftUpdated(platform::MagnitudeFFT&, const float* fftData, std::size_t bufferSize) {
    // A snapshot taken before the FFT's buffer is reused.
    std::vector<double> values(fftData, fftData + std::min(bufferSize, kPublishedBinCount));
    std::weak_ptr<VLFFTTap> weak = weak_from_this();
    DispatchQueue::main()->async([weak, values = std::move(values)] {
        auto strong = weak.lock();
        if (!strong) return;
        // Bounded by both sizes: an FFT of 4096 samples has 2048 slots but at most 512 values
        // arrive, so the later slots keep their contents. setFFTData may also have resized the
        // vector.
        const std::size_t count = std::min(values.size(), strong->fftData_.size());
        std::copy_n(values.begin(), count, strong->fftData_.begin());
    });
}
