#pragma once

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/foundation/MagnitudeFFT.hpp"

#include <cstddef>
#include <memory>
#include <vector>

// Keeps a power spectrum of a node's output: a platform tap on bus 0 delivers buffers
// of the FFT size, the FFT turns channel 0 of each into n / 2 squared magnitudes, and
// the first 512 of them are published as `fftData` on the main queue.
//
// Threads: built on the control thread; the FFT runs on the tap thread; `fftData`
// is read and written on the main thread only.
class VLFFTTap : public std::enable_shared_from_this<VLFFTTap> {
public:
    static constexpr std::size_t kPublishedBinCount = 512;

    // Taps bus 0 of the input's platform node for the life of that tap. Control thread.
    static std::shared_ptr<VLFFTTap> create(const std::shared_ptr<VLNode>& input,
                                            VLSettings::BufferLength fftSize = VLSettings::BufferLength::samples512);

    // n / 2 values, 0 until the first update. Main thread.
    const std::vector<double>& fftData() const noexcept { return fftData_; }
    std::vector<double>& fftData() noexcept { return fftData_; }
    void setFFTData(std::vector<double> data) { fftData_ = std::move(data); }

    VLSettings::BufferLength fftSize() const noexcept { return fftSize_; }

    // The FFT's update: copies the values and publishes them on the main queue. Tap thread.
    void fftUpdated(platform::MagnitudeFFT& fft, const float* fftData, std::size_t bufferSize);

private:
    explicit VLFFTTap(VLSettings::BufferLength fftSize);

    const VLSettings::BufferLength fftSize_;
    std::unique_ptr<platform::MagnitudeFFT> fft_;
    std::vector<double> fftData_;
};
