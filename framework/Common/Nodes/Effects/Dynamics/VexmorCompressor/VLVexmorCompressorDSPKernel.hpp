#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/Compressor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VorskProcessor.hpp"
#include "framework/core/ParameterRamper.hpp"
#include "framework/core/VLDSPKernel.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

// The tube compressor's kernel: per channel the saturation stage (skipped, though still run,
// while `vorskIsOn` is false), then the compressor; channel 0 through the left pair, every
// further channel through the right pair. Each parameter is smoothed by a ramper stepped every
// frame; the compressors take new values only when a ramper's value changed.
//
// Bounds by path: `setParameter` and `startRamp` clamp ratio to 1...20, threshold to -100...0 dB,
// attack and release to 0.1...500 ms and vorsk to 0.1...20; the direct setters clamp attack and
// release to 20...500 ms instead. Values that are not finite are ignored on every path.
class VLVexmorCompressorDSPKernel final : public VLDSPKernel {
public:
    enum Address : AUParameterAddress { ratio = 0, threshold = 1, attackDuration = 2, releaseDuration = 3, vorsk = 4 };

    VLVexmorCompressorDSPKernel();

    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    void reset() noexcept;

    // Direct setters: immediate, with their own bounds. Control thread, not rendering.
    void setRatio(float value) noexcept;
    void setThreshold(float value) noexcept;
    void setAttackDuration(float value) noexcept;
    void setReleaseDuration(float value) noexcept;
    void setVorsk(float value) noexcept;
    // Any thread.
    void setVorskIsOn(bool on) noexcept { vorskIsOn_.store(on, std::memory_order_relaxed); }
    bool vorskIsOn() const noexcept { return vorskIsOn_.load(std::memory_order_relaxed); }

    // The tree's observer and provider: the ramper's requested value. Any thread.
    void setParameter(AUParameterAddress address, float value) noexcept;
    float getParameter(AUParameterAddress address) const noexcept;

    // Render thread.
    void startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept override;
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    void setBuffers(AudioBufferList* in, AudioBufferList* out) noexcept {
        inBufferListPtr = in;
        outBufferListPtr = out;
    }

    // Any thread.
    void start() noexcept { started_.store(true, std::memory_order_relaxed); }
    void stop() noexcept { started_.store(false, std::memory_order_relaxed); }
    bool isStarted() const noexcept { return started_.load(std::memory_order_relaxed); }
    bool isSetUp() const noexcept { return resetted_.load(std::memory_order_relaxed); }

    AudioBufferList* outBufferListPtr = nullptr;
    AudioBufferList* inBufferListPtr = nullptr;

private:
    struct InternalData {
        std::unique_ptr<Compressor> leftCompressor;
        std::unique_ptr<Compressor> rightCompressor;
        std::unique_ptr<VorskProcessor> leftVorsk;
        std::unique_ptr<VorskProcessor> rightVorsk;
        float values[5] = {1.0f, 0.0f, 0.1f, 0.1f, 0.1f};
    };
    ParameterRamper& ramper(AUParameterAddress address) noexcept { return *rampers_[address]; }
    void setDirect(AUParameterAddress address, float value, float low, float high) noexcept;

    std::unique_ptr<InternalData> data_ = std::make_unique<InternalData>();
    std::atomic<bool> started_{true};
    std::atomic<bool> resetted_{false};
    std::atomic<bool> vorskIsOn_{true};
    ParameterRamper ratioRamper_{1.0f};
    ParameterRamper thresholdRamper_{0.0f};
    ParameterRamper attackDurationRamper_{0.1f};
    ParameterRamper releaseDurationRamper_{0.1f};
    ParameterRamper vorskRamper_{0.1f};
    ParameterRamper* rampers_[5] = {&ratioRamper_, &thresholdRamper_, &attackDurationRamper_, &releaseDurationRamper_,
                                    &vorskRamper_};
};
