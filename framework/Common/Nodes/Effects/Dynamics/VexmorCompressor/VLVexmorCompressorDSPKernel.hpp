#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/Compressor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VorskProcessor.hpp"
#include "framework/Common/Nodes/Effects/VLOlderEffectKernel.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

// The tube compressor's kernel: per channel the saturation stage (skipped, though still run,
// while `vorskIsOn` is false), then the compressor; channel 0 through the left pair, every
// further channel through the right pair. The compressors take new values only when a ramper's
// value changed.
//
// Bounds: ratio 1...20, threshold -100...0 dB, attack and release 0.1...500 ms (20...500 through
// the direct setters), vorsk 0.1...20.
class VLVexmorCompressorDSPKernel final : public VLOlderEffectKernel<5> {
public:
    enum Address : AUParameterAddress { ratio = 0, threshold = 1, attackDuration = 2, releaseDuration = 3, vorsk = 4 };

    VLVexmorCompressorDSPKernel();

    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;

    // Direct setters. Control thread, not rendering.
    void setRatio(float v) noexcept { setDirect(ratio, v); }
    void setThreshold(float v) noexcept { setDirect(threshold, v); }
    void setAttackDuration(float v) noexcept { setDirect(attackDuration, v); }
    void setReleaseDuration(float v) noexcept { setDirect(releaseDuration, v); }
    void setVorsk(float v) noexcept { setDirect(vorsk, v); }
    // Any thread.
    void setVorskIsOn(bool on) noexcept { vorskIsOn_.store(on, std::memory_order_relaxed); }
    bool vorskIsOn() const noexcept { return vorskIsOn_.load(std::memory_order_relaxed); }

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

private:
    std::unique_ptr<Compressor> leftCompressor_;
    std::unique_ptr<Compressor> rightCompressor_;
    std::unique_ptr<VorskProcessor> leftVorsk_;
    std::unique_ptr<VorskProcessor> rightVorsk_;
    std::atomic<bool> vorskIsOn_{true};
};
