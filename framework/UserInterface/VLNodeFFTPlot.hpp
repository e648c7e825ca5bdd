#pragma once

#include "framework/UserInterface/VLNodeTappingPlot.hpp"
#include "platform/foundation/MagnitudeFFT.hpp"

#include <memory>
#include <vector>

// A plot of the spectrum of the live signal leaving one node: each tapped buffer's
// newest `bufferSize` frames of channel 0 go through the FFT analyser on the tap
// thread, and its `bufferSize` / 2 squared magnitudes, followed by zeros up to
// `bufferSize` values, reach the plot on the main queue. Main thread, except the tap
// and FFT callbacks (tap thread).
class VLNodeFFTPlot : public VLNodeTappingPlot {
public:
    // `init(_:frame:bufferSize:)`: a buffer plot on white with a centred axis, its FFT
    // analyser made, tapping the node (none: connected without a tap).
    static std::shared_ptr<VLNodeFFTPlot> create(std::shared_ptr<VLNode> node, const CGRect& frame,
                                                 std::int64_t bufferSize = 1024);

    // Made on the first `setupNode` with `bufferSize` and the settings' sample rate,
    // then kept; none while `bufferSize` is not a power of two the analyser takes.
    platform::MagnitudeFFT* fft() const noexcept { return fft_.get(); }

    // The analyser's result: a copy of the magnitudes padded with zeros to
    // `bufferSize` values, handed to the plot on the main queue. Tap thread.
    void fftUpdated(platform::MagnitudeFFT& fft, const float* fftData, std::size_t count);

protected:
    void prepareTap() override;
    void tapped(AVAudioPCMBuffer& buffer) override;

private:
    std::unique_ptr<platform::MagnitudeFFT> fft_;
    // A buffer shorter than `bufferSize`, padded with zeros. Tap thread.
    std::vector<float> padded_;
};
